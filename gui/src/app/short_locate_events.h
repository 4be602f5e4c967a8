#pragma once
// The two events that relay the broker's short-locate news to the page as it arrives.
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.h"
#include "model/short_locate.h"

namespace kestrune::app {

inline constexpr std::string_view short_locate_update_event = "short-locate-update";
inline constexpr std::string_view short_locate_destinations_event = "short-locate-destinations";

// The request in its JSON form.
void emit_short_locate_update(AppHandle& app, const model::ShortLocateRequest& request);
// The destination codes as a JSON array of strings, in list order.
void emit_short_locate_destinations(AppHandle& app, const std::vector<std::string>& destinations);

}  // namespace kestrune::app
