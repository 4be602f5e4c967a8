#pragma once
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace kestrune::dxtrade {

// JSON text indented by two spaces per level, one member or element per line, "key": value,
// empty containers as {} and []; scalars as the compact writer writes them.
std::string pretty_json_text(const nlohmann::json& value);

}  // namespace kestrune::dxtrade
