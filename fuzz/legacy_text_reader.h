/*
 * Declares the nlohmann-based JSON tree reader kept only for comparison.
 */
#pragma once
#include <string_view>

#include "model/text_reader.h"

namespace kestrune::model {

ReadResult<ParsedText> legacy_parse_json_text(std::string_view text);

}  // namespace kestrune::model
