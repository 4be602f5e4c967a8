// The generic REST call: every status is a reply, bodies by method, empty header values on
// the wire, and several threads sharing one session.
#include <gtest/gtest.h>

#include <thread>

#include "session_test_support.h"

namespace kestrune::dxtrade {
namespace {

using fake_dxtrade::FakeReply;

int occurrences(std::string_view text, std::string_view part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(RestRequest, EveryStatusIsAReply) {
  const std::pair<FakeReply, HttpReply> cases[] = {
      {FakeReply::json(R"({"orderId":1})"), {200, R"({"orderId":1})"}},
      {FakeReply::json("almost", 399), {399, "almost"}},
      {FakeReply::json(R"({"message":"Sold out"})", 400), {400, R"({"message":"Sold out"})"}},
      {FakeReply::json("<html>oops</html>", 503), {503, "<html>oops</html>"}},
      {FakeReply::json("\xff\xfe binary", 200), {200, ""}},
      {FakeReply::json(std::string(http_body_limit + 1, 'x'), 200), {200, ""}},
  };
  for (const auto& [scripted, expected] : cases) {
    fake_dxtrade::FakeDxTrade fake;
    fake.reply("POST", "/api/call", scripted);
    StderrCapture quiet;
    const auto reply = test_session(fake).request(HttpMethod::Post, fake.base_url() + "/api/call", "{}");
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_EQ(reply->status, expected.status);
    EXPECT_EQ(reply->body, expected.body);
  }
}

TEST(RestRequest, BodiesByMethodAndEmptyHeaderValuesSent) {
  fake_dxtrade::FakeDxTrade fake;
  for (const char* method : {"GET", "POST", "PUT", "DELETE"}) fake.reply(method, "/api/x", {});
  const DxTradeSession session = test_session(fake, {}, "", "");
  const std::string url = fake.base_url() + "/api/x";

  StderrCapture stderr_lines;
  ASSERT_TRUE(session.request(HttpMethod::Get, url, "ignored"));
  ASSERT_TRUE(session.request(HttpMethod::Delete, url, "ignored"));
  ASSERT_TRUE(session.request(HttpMethod::Post, url, ""));
  ASSERT_TRUE(session.request(HttpMethod::Put, url, R"({"a":1})"));
  const std::string lines = stderr_lines.finish();

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 4u);
  const std::pair<const char*, std::optional<std::string>> sent[] = {
      {"GET", std::nullopt}, {"DELETE", std::nullopt}, {"POST", "0"}, {"PUT", "7"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(requests[i].method, sent[i].first);
    EXPECT_EQ(requests[i].header("Content-Length"), sent[i].second) << sent[i].first;
    EXPECT_EQ(requests[i].header("X-CSRF-Token"), "");
    EXPECT_EQ(requests[i].header("X-Atmosphere-tracking-id"), "");
    EXPECT_EQ(requests[i].header("Cookie"), "");
  }
  EXPECT_EQ(requests[3].body, R"({"a":1})");
  // Bodiless and empty-bodied requests both log as having no body.
  EXPECT_NE(lines.find("method=GET url=" + url + " headers=["), std::string::npos);
  EXPECT_EQ(occurrences(lines, "] <no-body>"), 3) << lines;
  EXPECT_NE(lines.find(R"(] text="{\"a\":1}")"), std::string::npos);
}

TEST(RestRequest, ThreadsShareOneSession) {
  fake_dxtrade::FakeDxTrade fake;
  fake.route("GET", "/api/echo", [](const fake_dxtrade::FakeRequest& request) {
    return FakeReply{
        200, {{"Set-Cookie", "seen=" + request.target.substr(request.target.find('=') + 1)}}, request.target, {}};
  });
  const DxTradeSession session = test_session(fake, {{"JSESSIONID", "s"}});

  StderrCapture quiet;
  std::vector<std::thread> threads;
  std::atomic<int> matching = 0;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        const std::string target = "/api/echo?n=" + std::to_string(t * 100 + i);
        const auto reply = session.request(HttpMethod::Get, fake.base_url() + target, "");
        if (reply && reply->body == target) ++matching;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(matching, 40);
  for (const auto& request : fake.requests()) EXPECT_TRUE(request.header("Cookie")->starts_with("JSESSIONID=s"));
}

}  // namespace
}  // namespace kestrune::dxtrade
