// Connecting to a fake TWS: the handshake at server versions, refusals and time limits.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "tws_test_support.h"

namespace kestrune::tws {
namespace {

using testing::connect_to;
using testing::patient_settings;
using testing::quick_settings;
using testing::sample_options;

// Runs the handshake once per server version: both ends of the accepted range (100 and 176) and
// three versions in between. Each pass uses a fresh fake, so frames from one version never mix
// with the next.
TEST(TwsConnect, HandshakeAtEachServerVersion) {
  for (const int version : {100, 126, 135, 150, 176}) {
    fake_tws::FakeTws fake(sample_options(version));
    auto client = connect_to(fake);
    ASSERT_TRUE(client) << version;
    EXPECT_EQ(client->server_version(), version);
    EXPECT_EQ(client->managed_accounts(), (std::vector<std::string>{"DU111", "DU222"}));
    // Order ids start from the next id the fake sends during the handshake, 100 in the sample
    // data, and each call moves the counter on by one.
    EXPECT_EQ(client->next_order_id(), 100);
    EXPECT_EQ(client->next_order_id(), 101) << "ids are never handed out twice";
    const auto frames = fake.received();
    ASSERT_GE(frames.size(), 2u);
    // The first frame is the opening, which announces the accepted range v100..176. The second
    // carries client id 2001 and an empty last field.
    EXPECT_EQ(frames[0], (fake_tws::Fields{"API", "v100..176"}));
    EXPECT_EQ(frames[1], (fake_tws::Fields{"71", "2", "2001", ""}));
  }
}

// The fake treats 2001 as a client id already in use. The error text has to hold both the read
// failure and the TWS error 326 the fake reported before it closed.
TEST(TwsConnect, ADuplicateClientIdIsRefusedWithTheClosingText) {
  auto options = sample_options();
  options.busy_client_ids = {2001};
  fake_tws::FakeTws fake(options);
  const auto client = TwsClient::connect(fake.address(), 2001, quick_settings());
  ASSERT_FALSE(client.has_value());
  EXPECT_NE(client.error().text.find("failed to fill whole buffer"), std::string::npos) << client.error().text;
  EXPECT_NE(client.error().text.find("TWS error 326"), std::string::npos) << client.error().text;
}

TEST(TwsConnect, ARefusedConnectionGivesTheSystemText) {
  // A port that was free a moment ago: nothing listens there.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address is zeroed, so bind gets port 0 and the system picks a free loopback port;
  // getsockname then reads which port it chose.
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(probe);
  // The probe socket was closed without ever listening, so nothing accepts on that port and the
  // system refuses the connection.
  const auto client = TwsClient::connect("127.0.0.1:" + std::to_string(ntohs(address.sin_port)), 1, quick_settings());
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().text, "Connection refused (os error 111)");
}

TEST(TwsConnect, AResetDuringTheHandshakeGivesTheResetText) {
  // A server that reads the opening and aborts the connection (RST, not FIN).
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A backlog of one is enough, since the client opens a single connection.
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  std::thread server([listener] {
    // Waits for the client, then reads the whole opening before aborting. That way the reset lands
    // while the client waits for the handshake reply, not while it is still writing.
    const int peer = ::accept(listener, nullptr, nullptr);
    // 17 bytes: the 4 of API and its NUL, a 4-byte length, and the 9 of v100..176. The loop reads
    // them however recv splits them.
    char opening[17];
    std::size_t got = 0;
    while (got < sizeof opening) {
      const ssize_t n = ::recv(peer, opening + got, sizeof opening - got, 0);
      // Stops early if the client closes or recv fails, so the thread cannot wait for bytes that
      // will never come.
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // Linger on with a zero timeout makes close send RST instead of FIN, which the client has to
    // report as a reset.
    const linger abort_on_close{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    ::close(peer);
  });
  const auto client = TwsClient::connect("127.0.0.1:" + std::to_string(ntohs(address.sin_port)), 1, quick_settings());
  // Joined once connect has returned; the listener is closed only after the thread is done with
  // it.
  server.join();
  ::close(listener);
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().text, "connection reset (os error 104)");
}

TEST(TwsConnect, ASilentServerRunsIntoTheTimeLimit) {
  auto options = sample_options();
  // The fake accepts but never answers the handshake, so only the 100 ms connect_timeout set below
  // can end the wait.
  options.silent_handshake = true;
  fake_tws::FakeTws fake(options);
  auto settings = patient_settings();
  settings.connect_timeout = std::chrono::milliseconds(100);
  const auto started = std::chrono::steady_clock::now();
  const auto client = TwsClient::connect(fake.address(), 1, settings);
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().text, "timed out waiting for TWS to complete the handshake");
  // Far from the limit given and from any other limit of the client (the default's 10 s).
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(TwsConnect, ANextOrderIdOutsideTheIdsTwsTakesIsRefused) {
  auto settings = quick_settings();
  // A 10 s limit, so a refusal that came by timing out would fail the 5 s check below.
  settings.connect_timeout = std::chrono::seconds(10);
  // 2147483648 is one past the largest 32-bit int and -2147483649 one below the smallest, so
  // neither fits. 0 and -1 fit in 32 bits but fall outside 1..2147483647, so they get the range
  // text instead.
  const std::vector<std::pair<std::int64_t, std::string>> cases{
      {2147483648LL, "TWS sent a next order id that is not a 32-bit order id"},
      {-2147483649LL, "TWS sent a next order id that is not a 32-bit order id"},
      {0, "TWS sent next order id 0, outside the ids it takes (1..2147483647)"},
      {-1, "TWS sent next order id -1, outside the ids it takes (1..2147483647)"},
  };
  for (const auto& [next, text] : cases) {
    auto options = sample_options();
    options.data.next_order_id = next;
    fake_tws::FakeTws fake(options);
    const auto started = std::chrono::steady_clock::now();
    const auto client = TwsClient::connect(fake.address(), 1, settings);
    ASSERT_FALSE(client.has_value()) << next;
    EXPECT_EQ(client.error().text, text);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "refused, not timed out";
  }
  auto options = sample_options();
  // The largest id TWS takes: the first next_order_id returns it, and after that the counter has
  // nothing left.
  options.data.next_order_id = 2147483647;
  {
    fake_tws::FakeTws fake(options);
    auto client = connect_to(fake);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->next_order_id(), 2147483647);
    EXPECT_FALSE(client->next_order_id().has_value()) << "the last id is gone";
  }
  // Later in the session too: an id out of range moves nothing. The search's reply comes after
  // them, so they have been read when the search returns.
  fake_tws::FakeTws fake(sample_options());
  auto client = connect_to(fake);
  // 4294967296 (2^32), 0 and -1 arrive mid-session as new next ids. Each is out of range and must
  // leave the counter where it was.
  for (const std::int64_t next : {4294967296LL, 0LL, -1LL}) fake.send_to_all(fake_tws::next_valid_id(next));
  EXPECT_TRUE(client->matching_symbols("AAPL").has_value());
  const auto id = client->next_order_id();
  ASSERT_TRUE(id.has_value());
  // Strictly above 100, since the search's request id was drawn from the same counter. Far below
  // any refused value, so none of them took effect.
  EXPECT_GT(*id, 100);
  EXPECT_LT(*id, 1000);
}

// Moves the counter to two ids before the end and uses both. Then every call needing an id must be
// refused with one text, and nothing may reach the fake.
TEST(TwsOrderIds, NoOrderOrRequestGoesOutWithAnIdPastTheLastOne) {
  fake_tws::FakeTws fake(sample_options());
  auto client = connect_to(fake);
  auto updates = *client->order_update_stream();
  // The notice comes after the new next id, so that has been read once the notice is here.
  fake.send_to_all(fake_tws::next_valid_id(2147483646));
  fake.send_to_all(fake_tws::error_message(176, 7, 399, "read after the next id"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // Polls every millisecond for up to 2 s for the notice. The id frame was sent first, so once the
  // notice is here the client has read the new id.
  while (!updates.try_next() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(client->next_order_id(), 2147483646);
  EXPECT_EQ(client->next_order_id(), 2147483647);

  // From here the counter is spent, so each call that needs a fresh id, for an order or a request,
  // fails with this text.
  const std::string used_up = "no order or request id left on this connection: TWS takes ids 1..2147483647";
  EXPECT_EQ(client->next_order_id().error().text, used_up);
  EXPECT_EQ(client->next_request_id().error().text, used_up);
  EXPECT_EQ(client->pnl("DU111", "").error().text, used_up);
  EXPECT_EQ(client->account_summary("All", "NetLiquidation").error().text, used_up);
  EXPECT_EQ(client->matching_symbols("AAPL").error().text, used_up);
  ContractSpec apple;
  apple.symbol = "AAPL";
  EXPECT_EQ(client->contract_details(apple).error().text, used_up);

  // An order id handed in from elsewhere is checked too.
  const OrderSpec order{"BUY", 1, "MKT", {}, {}, "DAY", "DU111"};
  // 0 and -5 are below 1 and 2147483648 is one past the top, so both place and cancel refuse them.
  for (const std::int64_t id : {0LL, -5LL, 2147483648LL}) {
    const std::string outside = "order id " + std::to_string(id) + " is outside the ids TWS takes (1..2147483647)";
    EXPECT_EQ(client->place_order(id, apple, order).error().text, outside);
    EXPECT_EQ(client->cancel_order(id, "").error().text, outside);
  }
  // Frame ids of the place, cancel, contract details, account summary, search and P&L requests;
  // none of them may have reached the fake.
  for (const char* request : {"3", "4", "9", "62", "81", "92"}) {
    EXPECT_TRUE(fake.received_with_id(request).empty()) << request;
  }
}

TEST(TwsConnect, BadAddressesAndVersions) {
  // An empty address and one without a port both get the host:port text.
  EXPECT_EQ(TwsClient::connect("", 1, quick_settings()).error().text, "invalid address \"\" (expected host:port)");
  EXPECT_EQ(TwsClient::connect("127.0.0.1", 1, quick_settings()).error().text,
            "invalid address \"127.0.0.1\" (expected host:port)");
  // 99 and 177 lie one step outside each end of the accepted range 100..176.
  for (const int version : {99, 177}) {
    fake_tws::FakeTws fake(sample_options(version));
    const auto client = TwsClient::connect(fake.address(), 1, quick_settings());
    ASSERT_FALSE(client.has_value());
    EXPECT_EQ(client.error().text, "TWS chose server version " + std::to_string(version) + ", outside 100..176");
  }
}

}  // namespace
}  // namespace kestrune::tws
