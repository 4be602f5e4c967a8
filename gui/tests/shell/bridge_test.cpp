// The page's window.__KESTRUNE__ against a real web view: calls resolve and reject with
// plain strings, every call settles, replies may come out of order and from any thread,
// events keep their order across threads and carry any text intact.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "shell_harness.h"

namespace kestrune::shell::testing {
namespace {

using nlohmann::json;

class BridgeTest : public ::testing::Test {
 protected:
  ~BridgeTest() override {
    for (auto& worker : m_workers) worker.join();
  }

  void answer_bridge_page_commands() {
    m_harness.on("echo", [](const json& args, Reply reply) { reply.resolve(args.dump()); });
    m_harness.on("fail", [](const json&, Reply reply) { reply.reject("boom <b>bold</b> \"quoted\""); });
    m_harness.on("drop", [](const json&, Reply) {});
    m_harness.on("throw", [](const json&, Reply) { throw std::runtime_error("the arguments were ..."); });
    m_harness.on("not_json", [](const json&, Reply reply) { reply.resolve("{not json"); });
    // "slow" is answered only after "fast", both from a worker thread.
    m_harness.on("slow", [this](const json&, Reply reply) { m_slow.emplace(std::move(reply)); });
    m_harness.on("fast", [this](const json&, Reply reply) {
      m_workers.emplace_back([fast = std::move(reply), slow = std::move(*m_slow)]() mutable {
        fast.resolve("\"fast\"");
        slow.resolve("\"slow\"");
      });
    });
    m_harness.on("emit_ticks", [this](const json& args, Reply reply) { emit_ticks(args, std::move(reply)); });
    m_harness.on("emit_payload", [this](const json&, Reply reply) {
      m_harness.shell().emit("payload", std::string(payload_json));
      reply.resolve("null");
    });
  }

  // Several threads emit under one lock, so the order of `seq` is the order of sending;
  // the reply goes out after the last event.
  void emit_ticks(const json& args, Reply reply) {
    const int threads = args.at("threads");
    const int per_thread = args.at("per_thread");
    m_workers.emplace_back([this, threads, per_thread, reply = std::move(reply)]() mutable {
      std::mutex sending;
      int next_seq = 0;
      std::vector<std::thread> emitters;
      for (int t = 0; t < threads; ++t) {
        emitters.emplace_back([&] {
          for (int i = 0; i < per_thread; ++i) {
            std::lock_guard lock(sending);
            m_harness.shell().emit("tick", json{{"seq", next_seq++}}.dump());
          }
        });
      }
      for (auto& emitter : emitters) emitter.join();
      reply.resolve(std::to_string(next_seq));
    });
  }

  // Raw U+2028 and U+2029 are valid in JSON text but end a line in older script
  // grammars; "</script>" would end an inline script; NUL ends a C string.
  static constexpr std::string_view payload_json =
      "{\"text\":\"</script><script>window.injected = 1</script>\xE2\x80\xA8|\xE2\x80\xA9 "
      "\\\"quoted\\\" back\\\\slash \xC3\xA9 \xF0\x9F\x98\x80 \\u0000\"}";

  ShellHarness m_harness{ShellHarness::test_context("bridge.html")};
  std::optional<Reply> m_slow;
  std::vector<std::thread> m_workers;
};

json settled(bool ok, json value) {
  json outcome{{"ok", ok}, {"value", value}};
  if (!ok) outcome["type"] = "string";
  return outcome;
}

TEST_F(BridgeTest, CallsSettleAndEventsArriveInOrder) {
  answer_bridge_page_commands();
  EXPECT_EQ(m_harness.run(), 0);
  ASSERT_FALSE(m_harness.timed_out());
  EXPECT_EQ(m_harness.report("failure"), json());

  EXPECT_EQ(m_harness.report("api"), (json{{"frozen", true}, {"keys", {"invoke", "listen"}}, {"replaced", false}}));

  EXPECT_EQ(m_harness.report("echo"), settled(true, {{"list", {1, 2.5, "x"}}, {"none", nullptr}}));
  EXPECT_EQ(m_harness.report("echo_without_args"), settled(true, json::object()));
  EXPECT_EQ(m_harness.report("fail"), settled(false, "boom <b>bold</b> \"quoted\""));
  EXPECT_EQ(m_harness.report("drop"), settled(false, Reply::dropped_text));
  EXPECT_EQ(m_harness.report("throw"), settled(false, Reply::dropped_text));
  EXPECT_EQ(m_harness.report("unknown"), settled(false, "Unknown command: no_such_command"));
  const json not_json = m_harness.report("not_json");
  EXPECT_EQ(not_json.value("ok", true), false);
  EXPECT_TRUE(not_json.value("value", "").starts_with("The reply is not JSON")) << not_json;

  EXPECT_EQ(m_harness.report("order"), (json{"fast", "slow"}));

  json in_order = json::array();
  for (int seq = 0; seq < 200; ++seq) in_order.push_back(seq);
  EXPECT_EQ(m_harness.report("ticks"), (json{{"sent", 200}, {"received", in_order}}));
  EXPECT_EQ(m_harness.report("ticks_after_unlisten"), 200);

  const json payload = json::parse(payload_json);
  EXPECT_EQ(m_harness.report("payload"), (json{{{"event", "payload"}, {"payload", payload}}}));
  EXPECT_EQ(payload.at("text").get<std::string>().back(), '\0');
}

}  // namespace
}  // namespace kestrune::shell::testing
