#pragma once
// Where the platform's start page carries its CSRF token: after the first `name="csrf"`,
// the first `content="` that follows, up to the next double quote. The session takes the
// token from this place and the wire log masks exactly this place.
#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrune::dxtrade {

struct TextSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};

std::optional<TextSpan> find_csrf_token(std::string_view page);

}  // namespace kestrune::dxtrade
