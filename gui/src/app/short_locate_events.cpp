#include "app/short_locate_events.h"

#include "text/json_writer.h"

namespace kestrune::app {

void emit_short_locate_update(AppHandle& app, const model::ShortLocateRequest& request) {
  std::string payload;
  text::JsonWriter writer(payload);
  model::write_json(writer, request);
  app.emit(std::string(short_locate_update_event), std::move(payload));
}

void emit_short_locate_destinations(AppHandle& app, const std::vector<std::string>& destinations) {
  std::string payload;
  text::JsonWriter writer(payload);
  writer.begin_array();
  for (const auto& destination : destinations) writer.string(destination);
  writer.end_array();
  app.emit(std::string(short_locate_destinations_event), std::move(payload));
}

}  // namespace kestrune::app
