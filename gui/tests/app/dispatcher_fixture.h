#pragma once
// A dispatcher over a fresh GuiState, a FakeApp with the window "main", and a runtime;
// replies are collected in arrival order. Commands reach the in-memory credential store
// unless a derived fixture names another store, such as the real Secret Service.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/gui_state.h"
#include "commands/command_dispatcher.h"
#include "fake_app.h"
#include "memory_credential_backend.h"
#include "reply_log.h"
#include "runtime/runtime.h"

namespace kestrune::app {

class DispatcherFixture : public ::testing::Test {
 protected:
  DispatcherFixture() = default;
  explicit DispatcherFixture(config::CredentialBackend& store) : credential_store(store) {}
  // Commands run with these timings.
  explicit DispatcherFixture(AppSettings timings) : settings(timings) {}

  // Dispatches from the window "main"; the reply is logged under `tag` (the command when empty).
  bool call(const std::string& command, const std::string& args_json = "{}", std::string tag = {}) {
    if (tag.empty()) tag = command;
    return dispatcher.dispatch(Invocation{command, args_json, "main", replies.sink(std::move(tag))});
  }

  // The outcome of one call, waited for.
  CommandOutcome outcome_of(const std::string& command, const std::string& args_json = "{}") {
    const std::size_t before = replies.replies().size();
    call(command, args_json);
    if (!replies.wait_for(before + 1)) return std::unexpected("no reply");
    return replies.replies()[before].outcome;
  }

  std::shared_ptr<FakeApp> app = std::make_shared<FakeApp>();
  std::shared_ptr<FakeWindow> main_window = app->add_window("main");
  std::shared_ptr<GuiState> gui = std::make_shared<GuiState>(std::nullopt);
  config::MemoryCredentialBackend credentials;
  config::CredentialBackend& credential_store = credentials;
  ReplyLog replies;            // outlives the runtime, whose tasks write to it
  runtime::Runtime runtime{};  // waits for its tasks when the test ends
  AppSettings settings;
  commands::CommandDispatcher dispatcher{CommandContext{app, gui, runtime, credential_store, {}, settings}};
};

}  // namespace kestrune::app
