/*
 * Splits a policy into directives at semicolons and into tokens at policy whitespace. It adds
 * 'self' and the given hash sources to the script-src directive, then joins everything back in one
 * fixed form; page_policy only gathers the hashes to add.
 */
#include "shell/content_security_policy.h"

#include <algorithm>
#include <vector>

namespace kestrune::shell {
namespace {

using Directive = std::vector<std::string>;  // the name, then its sources

bool is_policy_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

Directive tokens_of(std::string_view text) {
  Directive tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_policy_space(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !is_policy_space(text[end])) ++end;
    // Runs of whitespace give no empty tokens, so "  a   b " yields "a" and "b".
    if (end > at) tokens.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return tokens;
}

std::vector<Directive> directives_of(std::string_view policy) {
  std::vector<Directive> directives;
  while (!policy.empty()) {
    const std::size_t end = std::min(policy.find(';'), policy.size());
    // An empty or all-space segment, as between ";;" or after a final ';', is dropped, so every
    // directive has at least its name.
    if (auto tokens = tokens_of(policy.substr(0, end)); !tokens.empty()) directives.push_back(std::move(tokens));
    // Past the last ';', find gives npos, end becomes the size, and the rest of the text is
    // consumed.
    policy.remove_prefix(std::min(end + 1, policy.size()));
  }
  return directives;
}

bool names_script_src(const Directive& directive) {
  // Only the directive's letters are lowered, so "Script-SRC" matches the lower-case name.
  return std::ranges::equal(directive.front(), std::string_view("script-src"), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

void add_source(Directive& directive, std::string_view source) {
  // The search starts after the name, so a source already present is not added again.
  if (std::ranges::find(directive.begin() + 1, directive.end(), source) == directive.end()) {
    directive.emplace_back(source);
  }
}

}  // namespace

std::string completed_policy(std::string_view policy, std::span<const std::string_view> hash_sources) {
  auto directives = directives_of(policy);
  auto script_src = std::ranges::find_if(directives, names_script_src);
  if (script_src == directives.end()) {
    directives.push_back({"script-src"});
    script_src = directives.end() - 1;
  }
  add_source(*script_src, "'self'");
  for (const auto source : hash_sources) add_source(*script_src, source);

  // For example, "default-src 'none'" with no hashes comes out as "default-src 'none'; script-src
  // 'self';".
  std::string out;
  for (const auto& directive : directives) {
    if (!out.empty()) out += ' ';
    for (std::size_t i = 0; i < directive.size(); ++i) {
      if (i > 0) out += ' ';
      out += directive[i];
    }
    out += ';';
  }
  return out;
}

std::string page_policy(std::string_view policy, const AssetTable& table, const Asset& page) {
  std::vector<std::string_view> hashes(table.script_file_hashes.begin(), table.script_file_hashes.end());
  hashes.insert(hashes.end(), page.page_script_hashes.begin(), page.page_script_hashes.end());
  return completed_policy(policy, hashes);
}

}  // namespace kestrune::shell
