/*
 * Renders a JSON value as indented text by recursion: each call writes one value at its depth,
 * putting container members on their own lines one level deeper and the closing bracket back at
 * the parent's indent.
 */
#include "dxtrade/pretty_json.h"

#include <nlohmann/json.hpp>

#include "text/json_writer.h"

namespace kestrune::dxtrade {
namespace {

void append_pretty(std::string& out, const nlohmann::json& value, std::size_t depth) {
  const bool is_object = value.is_object();
  if (!is_object && !value.is_array()) {
    out += text::json_text(value);
    return;
  }
  if (value.empty()) {
    out += is_object ? "{}" : "[]";
    return;
  }
  const std::string inner_indent(2 * (depth + 1), ' ');
  out += is_object ? '{' : '[';
  bool first = true;
  for (const auto& [name, member] : value.items()) {
    out += first ? "\n" : ",\n";
    first = false;
    out += inner_indent;
    // Array items also carry an index key, which is skipped so that elements print without a name.
    if (is_object) {
      text::append_json_string(out, name);
      out += ": ";
    }
    append_pretty(out, member, depth + 1);
  }
  out += '\n';
  // At depth 1, for example, the members sit at four spaces and the closing bracket at two.
  out += std::string(2 * depth, ' ');
  out += is_object ? '}' : ']';
}

}  // namespace

std::string pretty_json_text(const nlohmann::json& value) {
  std::string out;
  append_pretty(out, value, 0);
  return out;
}

}  // namespace kestrune::dxtrade
