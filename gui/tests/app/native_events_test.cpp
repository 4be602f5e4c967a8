#include "app/native_events.h"

#include <gtest/gtest.h>

#include "fake_app.h"

namespace kestrune::app {
namespace {

TEST(NativeEvents, StateUpdateCarriesTheWholeStateNeverNull) {
  FakeApp app;
  emit_state_update(app, state::AppState{});
  EXPECT_EQ(app.events(),
            (std::vector<EmittedEvent>{
                {"state-update",
                 R"({"state":{"current_account":null,"accounts":[],"metrics":null,"positions":[],"orders":[],)"
                 R"("instruments":[],"prices":{},"connected":false,"status":"Disconnected",)"
                 R"("short_locate_requests":[]}})"}}));
}

TEST(NativeEvents, ConnectionStatusPayloads) {
  FakeApp app;
  emit_connection_status(app, {.connected = true, .account = "A\"1\\\xC3\xA9", .status = "Connected"});
  emit_connection_status(app, {.connected = false, .account = std::nullopt, .status = "Disconnected"});
  EXPECT_EQ(app.events(), (std::vector<EmittedEvent>{
                              {"connection-status", R"({"connected":true,"account":"A\"1\\é","status":"Connected"})"},
                              {"connection-status", R"({"connected":false,"account":null,"status":"Disconnected"})"},
                          }));
}

}  // namespace
}  // namespace kestrune::app
