// The page of the window "main" calling the shell's built-in commands by their full names,
// and frames inside the page trying to call commands without the page's bridge.
#include <gtest/gtest.h>

#include <thread>

#include "shell_harness.h"

namespace kestrune::shell::testing {
namespace {

using nlohmann::json;

json resolved(json value) { return {{"ok", true}, {"value", std::move(value)}}; }
json rejected(const std::string& text) { return {{"ok", false}, {"type", "string"}, {"value", text}}; }

TEST(WindowPermissions, GrantedBuiltinsRunAndEverythingElseIsRefused) {
  ShellHarness harness(ShellHarness::test_context("permissions.html"));
  std::thread title_check;
  harness.on("get_version", [](const json&, Reply reply) { reply.resolve("\"0.9.360-test\""); });
  harness.on("title_on_x", [&](const json& args, Reply reply) {
    title_check = std::thread([title = args.at("title").get<std::string>(), reply = std::move(reply)]() mutable {
      reply.resolve(json(!window_id_titled(title).empty()).dump());
    });
  });
  harness.on("emit_ping", [&](const json&, Reply reply) {
    harness.shell().emit("ping", R"({"n":1})");
    reply.resolve("null");
  });

  EXPECT_EQ(harness.run(), 0);
  if (title_check.joinable()) title_check.join();
  // The page's last call, plugin:window|close, ended the run.
  ASSERT_FALSE(harness.timed_out());
  EXPECT_EQ(harness.report("failure"), json());

  const json calls = harness.report("calls");
  const json expected{
      {"set_title", resolved(nullptr)},
      {"title", resolved("renamed by the page")},
      {"title_of_own_label", resolved("renamed by the page")},
      {"set_always_on_top", resolved(nullptr)},
      {"minimize", rejected("plugin:window|minimize is not allowed")},
      {"set_size", rejected("plugin:window|set_size is not allowed")},
      {"create_webview", rejected("plugin:webview|create_webview is not allowed")},
      {"unknown_name", rejected("plugin:nothing|here is not allowed")},
      {"other_label", rejected("plugin:window|set_title: a page may act on its own window only")},
      {"other_label_close", rejected("plugin:window|close: a page may act on its own window only")},
      {"granted_not_available", rejected("plugin:tray|new is not available on this platform")},
      {"malformed", rejected("Malformed arguments of plugin:window|set_title")},
      {"listen_bad_name", rejected("Malformed arguments of plugin:event|listen")},
      {"own_command", resolved("0.9.360-test")},
  };
  for (const auto& [name, outcome] : expected.items()) EXPECT_EQ(calls.value(name, json()), outcome) << name;
  EXPECT_EQ(harness.report("title_on_x"), resolved(true));
  // plugin:event|listen is granted, so the page's listener hears the event.
  EXPECT_EQ(harness.report("events"), (json{{{"n", 1}}}));
}

// The product policy would keep a foreign frame's script from running at all. Loosened
// here, so the test shows that the bridge's own check holds should the policy ever let a
// frame's script run.
TEST(WindowPermissions, OnlyThePagesTopFrameCanCallCommands) {
  AppContext context = ShellHarness::test_context("frames.html");
  context.config.content_security_policy = "default-src 'self'; script-src kestrune:;";
  ShellHarness harness(std::move(context));
  int forged_calls = 0;
  harness.on("forged_direct", [&](const json&, Reply reply) {
    ++forged_calls;
    reply.resolve("null");
  });
  harness.on("forged_via_parent", [&](const json&, Reply reply) {
    ++forged_calls;
    reply.resolve("null");
  });
  harness.on("after_frames", [](const json&, Reply reply) { reply.resolve("\"answered\""); });

  EXPECT_EQ(harness.run(), 0);
  ASSERT_FALSE(harness.timed_out());
  EXPECT_EQ(harness.report("failure"), json());

  // Both frames found the message channel and posted on it, and neither got the bridge.
  EXPECT_EQ(harness.report("frames"), (json{{"foreign", {{"bridge", false}, {"channel", true}, {"parent", "blocked"}}},
                                            {"same_origin", {{"bridge", false}, {"channel", true}}}}));
  EXPECT_EQ(forged_calls, 0);
  EXPECT_EQ(harness.report("page_call"), resolved("answered"));
}

}  // namespace
}  // namespace kestrune::shell::testing
