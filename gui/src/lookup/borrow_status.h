#pragma once
// Whether an instrument is easy or hard to borrow, as its additional fields tell.
#include <optional>
#include <string>

#include "model/text_map.h"

namespace kestrune::lookup {

// The first entry, in the map's order, whose key contains "EASY_TO_BORROW" (case matters;
// the broker puts prefixes such as "VISION_" before it) decides: "ETB" when its value is
// exactly "true", else "HTB". None without such an entry or without a map.
std::optional<std::string> borrow_status_of(const std::optional<model::TextMap>& additional_fields);

}  // namespace kestrune::lookup
