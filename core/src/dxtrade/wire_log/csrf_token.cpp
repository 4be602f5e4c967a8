/*
 * Finds the CSRF token by plain text search and returns its offset and length in the page rather
 * than a copy, so that one span can be both read and masked.
 */
#include "dxtrade/wire_log/csrf_token.h"

namespace kestrune::dxtrade {

std::optional<TextSpan> find_csrf_token(std::string_view page) {
  constexpr std::string_view name_marker = "name=\"csrf\"";
  constexpr std::string_view content_marker = "content=\"";
  const std::size_t name_at = page.find(name_marker);
  if (name_at == std::string_view::npos) return std::nullopt;
  // The search for the content marker starts at the name marker, so a content attribute before it
  // is ignored; the two need not be in the same tag.
  const std::size_t content_at = page.find(content_marker, name_at);
  if (content_at == std::string_view::npos) return std::nullopt;
  const std::size_t start = content_at + content_marker.size();
  const std::size_t end = page.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  // An empty token, content="", gives a span of length 0.
  return TextSpan{start, end - start};
}

}  // namespace kestrune::dxtrade
