#pragma once
// The debug text form of values in diagnostic lines: `None` / `Some(…)`, quoted texts,
// `Name { field: value }` records, `[a, b]` lists, `{k: v}` maps and `(a, b)` tuples.
//
// Records provide `void append_debug(std::string&, const Record&)` in their own namespace;
// the templates below find it by argument-dependent lookup.
#include <concepts>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace kestrune::text {

// The quoted form: `\"`, `\\`, `\t`, `\r`, `\n`, `\0`; other controls, other non-printable
// characters and combining marks as `\u{hex}`; everything else unchanged.
void append_debug_quoted(std::string& out, std::string_view text);
std::string debug_quoted(std::string_view text);

// Outside text for a plain diagnostic line: control characters in the escapes of the quoted
// form (`\n`, `\u{1b}`, …) and invalid bytes as U+FFFD, so the text can neither start a line
// of its own nor send a terminal sequence; printable text unchanged, without quotes.
std::string line_safe(std::string_view text);

inline void append_debug(std::string& out, std::string_view text) { append_debug_quoted(out, text); }
inline void append_debug(std::string& out, const std::string& text) { append_debug_quoted(out, text); }
inline void append_debug(std::string& out, const char* text) { append_debug_quoted(out, text); }
inline void append_debug(std::string& out, bool value) { out += value ? "true" : "false"; }
void append_debug(std::string& out, double value);
void append_debug(std::string& out, const nlohmann::json& value);  // compact JSON text

template <class Integer>
requires(std::integral<Integer> && !std::same_as<Integer, bool> &&
         !std::same_as<Integer, char>) void append_debug(std::string& out, Integer value) {
  out += std::to_string(value);
}

template <class T>
void append_debug(std::string& out, const std::optional<T>& value);
template <class T>
void append_debug(std::string& out, const std::vector<T>& values);
template <class K, class V>
void append_debug(std::string& out, const std::map<K, V>& entries);
template <class... Ts>
void append_debug(std::string& out, const std::tuple<Ts...>& values);
template <class A, class B>
void append_debug(std::string& out, const std::pair<A, B>& values);

template <class T>
void append_debug(std::string& out, const std::optional<T>& value) {
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  append_debug(out, *value);
  out += ')';
}

template <class T>
void append_debug(std::string& out, const std::vector<T>& values) {
  out += '[';
  bool first = true;
  for (const auto& value : values) {
    if (!first) out += ", ";
    first = false;
    append_debug(out, value);
  }
  out += ']';
}

template <class K, class V>
void append_debug(std::string& out, const std::map<K, V>& entries) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : entries) {
    if (!first) out += ", ";
    first = false;
    append_debug(out, key);
    out += ": ";
    append_debug(out, value);
  }
  out += '}';
}

template <class... Ts>
void append_debug(std::string& out, const std::tuple<Ts...>& values) {
  out += '(';
  std::apply(
      [&out](const auto&... items) {
        bool first = true;
        ((out += first ? "" : ", ", first = false, append_debug(out, items)), ...);
      },
      values);
  out += ')';
}

template <class A, class B>
void append_debug(std::string& out, const std::pair<A, B>& values) {
  append_debug(out, std::tie(values.first, values.second));
}

// `Name { a: 1, b: Some("x") }`, built field by field.
class DebugRecord {
 public:
  DebugRecord(std::string& out, std::string_view name) : m_out(out) {
    m_out += name;
    m_out += " {";
  }

  template <class T>
  DebugRecord& field(std::string_view name, const T& value) {
    m_out += m_first ? " " : ", ";
    m_first = false;
    m_out += name;
    m_out += ": ";
    append_debug(m_out, value);
    return *this;
  }

  void finish() { m_out += m_first ? "}" : " }"; }

 private:
  std::string& m_out;
  bool m_first = true;
};

// `Name(a, b)`: a kind with unnamed values.
template <class... Ts>
void append_debug_tuple(std::string& out, std::string_view name, const Ts&... values) {
  out += name;
  append_debug(out, std::tie(values...));
}

template <class T>
std::string debug_text(const T& value) {
  std::string out;
  append_debug(out, value);
  return out;
}

}  // namespace kestrune::text
