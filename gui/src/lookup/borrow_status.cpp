/*
 * Maps an instrument's optional additional fields to "ETB", "HTB" or nothing, using one linear
 * search of the map.
 */
#include "lookup/borrow_status.h"

#include <algorithm>

namespace kestrune::lookup {

std::optional<std::string> borrow_status_of(const std::optional<model::TextMap>& additional_fields) {
  if (!additional_fields) return std::nullopt;
  const auto found = std::ranges::find_if(
      *additional_fields, [](const auto& entry) { return entry.first.find("EASY_TO_BORROW") != std::string::npos; });
  if (found == additional_fields->end()) return std::nullopt;
  // Any other value, such as "false" or "TRUE", gives "HTB".
  return found->second == "true" ? "ETB" : "HTB";
}

}  // namespace kestrune::lookup
