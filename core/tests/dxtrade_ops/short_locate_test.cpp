// Short locates: the three requests on the wire, their "[sls]" lines in order, and the
// outcome table that turns refusals, by status or inside a success reply, into errors.
#include <gtest/gtest.h>

#include "fake_dxtrade/rest_routes.h"
#include "ops_test_support.h"

namespace kestrune::dxtrade {
namespace {

using fake_dxtrade::FakeReply;

// The three short-locate calls, so the tables can share one runner and one path lookup.
enum class Op { Issue, Accept, Decline };

// Runs the call with fixed arguments: an issue for ABC, 100 shares, destination LOCATE1, or an
// accept or decline of L-1. The outcome table's texts name ABC and L-1 for this reason.
broker::Result<void> run(DxTradeBroker& broker, Op op) {
  switch (op) {
    case Op::Issue:
      return broker.request_short_locate("ABC", 100, "LOCATE1");
    case Op::Accept:
      return broker.accept_short_locate("L-1");
    case Op::Decline:
      return broker.decline_short_locate("L-1");
  }
  return {};
}

// The path without its query. fake.reply is scripted with it, and NoReply takes from it the word
// after "/api/shortlocate/".
std::string path_of(Op op) {
  switch (op) {
    case Op::Issue:
      return "/api/shortlocate/issue";
    case Op::Accept:
      return "/api/shortlocate/accept";
    case Op::Decline:
      return "/api/shortlocate/decline";
  }
  return {};
}

TEST(ShortLocate, RequestsOnTheWire) {
  fake_dxtrade::FakeDxTrade fake;
  auto test = make_broker(fake);
  StderrCapture quiet;
  // The destination is not sent: LOCATE1 and "ANOTHER DESTINATION" give the same target.
  ASSERT_TRUE(test.broker.request_short_locate("ABC", 100, "LOCATE1"));
  ASSERT_TRUE(test.broker.request_short_locate("ABC", 100, "ANOTHER DESTINATION"));
  // Values are percent-encoded in the query ("B&C" becomes B%26C), and a negative quantity is
  // passed on unchecked.
  ASSERT_TRUE(test.broker.request_short_locate("B&C", -3, ""));
  ASSERT_TRUE(test.broker.accept_short_locate("L 1"));
  ASSERT_TRUE(test.broker.decline_short_locate("L-1"));

  // Accept sends the id as shortLocateOrderId while decline sends it as locateId, and the space in
  // "L 1" becomes %20.
  const std::vector<std::string> targets = {
      "/api/shortlocate/issue?accountId=ACC-1&symbol=ABC&quantity=100",
      "/api/shortlocate/issue?accountId=ACC-1&symbol=ABC&quantity=100",
      "/api/shortlocate/issue?accountId=ACC-1&symbol=B%26C&quantity=-3",
      "/api/shortlocate/accept?accountId=ACC-1&shortLocateOrderId=L%201",
      "/api/shortlocate/decline?accountId=ACC-1&locateId=L-1",
  };
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), targets.size());
  // Every call is a POST with an empty body and an explicit Content-Length of 0, so its parameters
  // travel only in the query.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].target, targets[i]);
    EXPECT_EQ(requests[i].header("Content-Length"), "0");
    EXPECT_EQ(requests[i].body, "");
  }
}

TEST(ShortLocate, LinesOfAnAcceptedIssue) {
  fake_dxtrade::FakeDxTrade fake;
  auto test = make_broker(fake, {.cookies = {{"DXTFID", "f"}, {"JSESSIONID", "s1"}}});
  StderrCapture stderr_lines;
  ASSERT_TRUE(test.broker.request_short_locate("ABC", 100, "LOCATE1"));
  const std::string captured = stderr_lines.finish();
  const std::vector<std::string> expected = {
      "[sls] POST " + fake.base_url() + "/api/shortlocate/issue?accountId=ACC-1&symbol=ABC&quantity=100 (issue)",
      R"([sls] Cookie keys: ["DXTFID", "JSESSIONID"] (len=23))",
      R"([sls] issue response (200): {"status":"PENDING"})",
  };
  // The cookie line shows only the names and the header length: "DXTFID=f; JSESSIONID=s1" is 8 + 2
  // + 13 = 23 characters.
  EXPECT_EQ(tagged_lines(captured, "[sls]"), expected);
  // Time-stamped lines.
  EXPECT_EQ(captured.find("\n[sls]"), std::string::npos);
}

// One call, the reply scripted for it, and the expected error text. rejected_line marks rows where
// an "issue REJECTED by server" line follows the reply line.
struct OutcomeCase {
  Op op;
  FakeReply reply;
  const char* error;  // null: success
  bool rejected_line = false;
};

TEST(ShortLocate, OutcomeTable) {
  // A failing status with a non-empty message, or else error, gives a REJECTED text naming ABC or
  // L-1. Without either, it gives "failed: HTTP n". A status of exactly FAILED or ERROR inside any
  // other reply, 302 included, is a refusal. Issue uses the REJECTED form with the message,
  // "unknown error" when absent, kept empty when empty. Accept and decline use "rejected:" with
  // the message, or "unknown error" when it is not a string. Lowercase "failed", non-objects, an
  // array status, and FAILED only in the message all succeed.
  const OutcomeCase cases[] = {
      {Op::Issue, FakeReply::json(R"({"message":"Sold out"})", 400),
       "HTTP error: REJECTED: Short locate for ABC rejected by broker (Sold out)"},
      {Op::Issue, FakeReply::json(R"({"message":"","error":"Limit reached"})", 429),
       "HTTP error: REJECTED: Short locate for ABC rejected by broker (Limit reached)"},
      {Op::Issue, FakeReply::json("oops", 500), "HTTP error: Short locate issue failed: HTTP 500"},
      {Op::Issue, FakeReply::json(R"({"message":""})", 400), "HTTP error: Short locate issue failed: HTTP 400"},
      {Op::Issue, FakeReply::json(R"({"status":"FAILED"})"),
       "HTTP error: REJECTED: Short locate for ABC rejected by broker (unknown error)", true},
      {Op::Issue, FakeReply::json(R"({"status":"ERROR","message":""})", 302),
       "HTTP error: REJECTED: Short locate for ABC rejected by broker ()", true},
      {Op::Accept, FakeReply::json(R"({"status":"ERROR","message":"Expired"})"),
       "HTTP error: Short locate accept rejected: Expired"},
      {Op::Accept, FakeReply::json(R"({"message":"Gone"})", 403),
       "HTTP error: REJECTED: Short locate accept (L-1) rejected by broker (Gone)"},
      {Op::Decline, FakeReply::json(R"({"status":"FAILED","message":5})"),
       "HTTP error: Short locate decline rejected: unknown error"},
      {Op::Decline, FakeReply::json("", 404), "HTTP error: Short locate decline failed: HTTP 404"},
      {Op::Decline, FakeReply::json(R"({"message":"Not yours"})", 409),
       "HTTP error: REJECTED: Short locate decline (L-1) rejected by broker (Not yours)"},
      {Op::Decline, FakeReply::json(R"({"status":"failed","message":"x"})"), nullptr},
      {Op::Decline, FakeReply::json("OK"), nullptr},
      {Op::Accept, FakeReply::json(R"([{"status":"FAILED"}])"), nullptr},
      {Op::Accept, FakeReply::json(R"({"status":["FAILED"]})"), nullptr},
      {Op::Issue, FakeReply::json(R"({"status":"QUOTED","message":"FAILED"})"), nullptr},
      {Op::Issue, FakeReply::json("", 204), nullptr},
  };
  for (const auto& [op, reply, error, rejected_line] : cases) {
    fake_dxtrade::FakeDxTrade fake;
    fake.reply("POST", path_of(op), reply);
    auto test = make_broker(fake);
    StderrCapture stderr_lines;
    const auto result = run(test.broker, op);
    const auto lines = tagged_lines(stderr_lines.finish(), "[sls]");
    // Names the path, status and body in failure messages, since rows share an op.
    const std::string label = path_of(op) + " " + std::to_string(reply.status) + " " + reply.body;
    if (error) {
      ASSERT_FALSE(result) << label;
      EXPECT_EQ(result.error().kind(), broker::BrokerError::Kind::Http);
      EXPECT_EQ(result.error().text(), error) << label;
    } else {
      EXPECT_TRUE(result) << label << ": " << result.error().text();
    }
    // The POST line, the cookie keys line and the reply line come first on every path, so the
    // third line is always the reply.
    ASSERT_GE(lines.size(), 3u) << label;
    EXPECT_TRUE(lines[2].starts_with("[sls] ")) << label;
    if (rejected_line) {
      ASSERT_EQ(lines.size(), 4u) << label;
      // Rebuilds the expected line from the scripted body: its message, or "unknown error" when
      // there is none, so an empty message gives an empty tail.
      EXPECT_EQ(lines[3], "[sls] issue REJECTED by server: " +
                              nlohmann::json::parse(reply.body).value("message", std::string("unknown error")));
    } else {
      EXPECT_EQ(lines.size(), 3u) << label;
    }
  }
}

TEST(ShortLocate, ReplyLineShowsFiveHundredCharactersAndErrorsNone) {
  fake_dxtrade::FakeDxTrade fake;
  // 32 bytes of prefix, 800 of detail and 2 closing bytes make 834, well past the 500-character
  // cut.
  const std::string body = std::string(R"({"message":"Sold out","detail":")") + std::string(800, 'd') + "\"}";
  fake.reply("POST", "/api/shortlocate/issue", FakeReply::json(body, 400));
  auto test = make_broker(fake);
  StderrCapture stderr_lines;
  const auto result = test.broker.request_short_locate("ABC", 100, "LOCATE1");
  const auto lines = tagged_lines(stderr_lines.finish(), "[sls]");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "HTTP error: REJECTED: Short locate for ABC rejected by broker (Sold out)");
  ASSERT_EQ(lines.size(), 3u);
  // The reply line keeps the first 500 characters, while the error quotes only the message field.
  EXPECT_EQ(lines[2], "[sls] issue response (400): " + body.substr(0, 500));
}

TEST(ShortLocate, NoReply) {
  for (const Op op : {Op::Issue, Op::Accept, Op::Decline}) {
    fake_dxtrade::FakeDxTrade fake;
    // The reply is scripted with a 30-second wait against a 100 ms timeout, so each call fails for
    // lack of a reply.
    fake.reply("POST", path_of(op), {200, {}, "{}", std::chrono::seconds(30)});
    auto test = make_broker(fake, {.request_timeout = std::chrono::milliseconds(100)});
    StderrCapture stderr_lines;
    const auto result = run(test.broker, op);
    const auto lines = tagged_lines(stderr_lines.finish(), "[sls]");
    // The path's last segment, issue, accept or decline, which both the FAILED line and the error
    // text use.
    const std::string word = path_of(op).substr(std::string_view("/api/shortlocate/").size());
    ASSERT_FALSE(result) << word;
    ASSERT_EQ(lines.size(), 3u) << word;
    const std::string prefix = "[sls] " + word + " FAILED (network): ";
    ASSERT_TRUE(lines[2].starts_with(prefix)) << lines[2];
    const std::string client_text = lines[2].substr(prefix.size());
    EXPECT_FALSE(client_text.empty());
    // The error repeats the client text exactly as the FAILED line shows it.
    EXPECT_EQ(result.error().text(), "HTTP error: Short locate " + word + " failed: " + client_text);
  }
}

}  // namespace
}  // namespace kestrune::dxtrade
