/*
 * Looks up request headers by name and builds the common replies.
 */
#include "fake_dxtrade/fake_http.h"

#include <algorithm>

namespace kestrune::fake_dxtrade {
namespace {

// Case folding covers ASCII letters only; names of different lengths never match.
bool same_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
  });
}

}  // namespace

std::optional<std::string> FakeRequest::header(std::string_view name) const {
  const auto found = std::ranges::find_if(headers, [&](const auto& header) { return same_name(header.first, name); });
  // An absent header gives nullopt, while one present with an empty value gives an empty string.
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

FakeReply FakeReply::json(std::string body, unsigned status) {
  return {status, {{"Content-Type", "application/json"}}, std::move(body), {}};
}

FakeReply FakeReply::redirect(std::string location, unsigned status) {
  // The body stays empty; only Location is set.
  return {status, {{"Location", std::move(location)}}, {}, {}};
}

}  // namespace kestrune::fake_dxtrade
