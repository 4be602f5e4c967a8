// The page's shared test fixtures are the native side's own texts: each file holds, byte
// for byte, what the writers produce for the records the page tests use.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/event_payloads.h"
#include "app/short_locate_events.h"
#include "fake_app.h"
#include "lookup/symbol_info.h"
#include "page_sample_state.h"
#include "settings/config_payload.h"

namespace kestrune::app {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(KESTRUNE_PAGE_FIXTURES) + "/" + name, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The payload as the page receives it with the "short-locate-update" event.
std::string short_locate_update_payload(const model::ShortLocateRequest& request) {
  FakeApp app;
  emit_short_locate_update(app, request);
  return app.events().at(0).payload_json;
}

TEST(PageFixtures, AreTheNativeTextsOfTheirRecords) {
  const state::AppState state = samples::page_sample_state();
  const struct {
    const char* file;
    std::string native;
  } cases[] = {
      {"state_update.json", json_text_of(StateUpdatePayload{state})},
      {"state_reply_connected.json", json_text_of(StatePayload{true, "D1001", "dxtrade", state})},
      {"connection_status_connected.json", json_text_of(ConnectionStatusPayload{true, "D1001", "Connected"})},
      {"connection_status_disconnected.json",
       json_text_of(ConnectionStatusPayload{false, std::nullopt, "Disconnected"})},
      {"config_payload.json", json_text_of(settings::ConfigPayload{})},
      {"short_locate_quoted.json", short_locate_update_payload(samples::page_sample_locate())},
      {"symbol_info_instrument.json", json_text_of(lookup::symbol_info_of(state.instruments.front()))},
      {"symbol_info_match.json",
       json_text_of(lookup::symbol_info_of(broker::SymbolSuggestion{.id = std::nullopt,
                                                                    .name = "MSFT",
                                                                    .description = "Microsoft Corporation",
                                                                    .type = std::nullopt,
                                                                    .exchange = std::nullopt,
                                                                    .tick_size = std::nullopt}))},
  };
  for (const auto& c : cases) EXPECT_EQ(fixture(c.file), c.native) << c.file;
}

}  // namespace
}  // namespace kestrune::app
