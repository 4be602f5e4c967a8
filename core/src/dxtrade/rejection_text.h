#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::dxtrade {

// "REJECTED: {context} rejected by broker ({message})" when the body is JSON with a non-empty
// "message" (else "error") string; nothing otherwise.
std::optional<std::string> rejection_text(std::string_view body, std::string_view context);

}  // namespace kestrune::dxtrade
