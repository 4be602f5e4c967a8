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
using testing::quick_settings;
using testing::sample_options;

TEST(TwsConnect, HandshakeAtEachServerVersion) {
  for (const int version : {100, 126, 135, 150, 176}) {
    fake_tws::FakeTws fake(sample_options(version));
    auto client = connect_to(fake);
    ASSERT_TRUE(client) << version;
    EXPECT_EQ(client->server_version(), version);
    EXPECT_EQ(client->managed_accounts(), (std::vector<std::string>{"DU111", "DU222"}));
    EXPECT_EQ(client->next_order_id(), 100);
    EXPECT_EQ(client->next_order_id(), 101) << "ids are never handed out twice";
    const auto frames = fake.received();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0], (fake_tws::Fields{"API", "v100..176"}));
    EXPECT_EQ(frames[1], (fake_tws::Fields{"71", "2", "2001", ""}));
  }
}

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
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(probe);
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
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  std::thread server([listener] {
    const int peer = ::accept(listener, nullptr, nullptr);
    char opening[17];
    std::size_t got = 0;
    while (got < sizeof opening) {
      const ssize_t n = ::recv(peer, opening + got, sizeof opening - got, 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    const linger abort_on_close{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    ::close(peer);
  });
  const auto client = TwsClient::connect("127.0.0.1:" + std::to_string(ntohs(address.sin_port)), 1, quick_settings());
  server.join();
  ::close(listener);
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().text, "connection reset (os error 104)");
}

TEST(TwsConnect, ASilentServerRunsIntoTheTimeLimit) {
  auto options = sample_options();
  options.silent_handshake = true;
  fake_tws::FakeTws fake(options);
  auto settings = quick_settings();
  settings.connect_timeout = std::chrono::milliseconds(100);
  const auto started = std::chrono::steady_clock::now();
  const auto client = TwsClient::connect(fake.address(), 1, settings);
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().text, "timed out waiting for TWS to complete the handshake");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(TwsConnect, ANextOrderIdBeyondThirtyTwoBitsIsRefused) {
  auto settings = quick_settings();
  settings.connect_timeout = std::chrono::seconds(10);
  for (const std::int64_t next : {2147483648LL, -2147483649LL}) {
    auto options = sample_options();
    options.data.next_order_id = next;
    fake_tws::FakeTws fake(options);
    const auto started = std::chrono::steady_clock::now();
    const auto client = TwsClient::connect(fake.address(), 1, settings);
    ASSERT_FALSE(client.has_value()) << next;
    EXPECT_EQ(client.error().text, "TWS sent a next order id that is not a 32-bit order id");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "refused, not timed out";
  }
  auto options = sample_options();
  options.data.next_order_id = 2147483647;
  {
    fake_tws::FakeTws fake(options);
    auto client = connect_to(fake);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->next_order_id(), 2147483647);
  }
  // Later in the session too: an id out of range moves nothing. The search's reply comes after
  // it, so it has been read when the search returns.
  fake_tws::FakeTws fake(sample_options());
  auto client = connect_to(fake);
  fake.send_to_all(fake_tws::next_valid_id(4294967296));
  EXPECT_TRUE(client->matching_symbols("AAPL").has_value());
  EXPECT_LT(client->next_order_id(), 1000);
}

TEST(TwsConnect, BadAddressesAndVersions) {
  EXPECT_EQ(TwsClient::connect("", 1, quick_settings()).error().text, "invalid address \"\" (expected host:port)");
  EXPECT_EQ(TwsClient::connect("127.0.0.1", 1, quick_settings()).error().text,
            "invalid address \"127.0.0.1\" (expected host:port)");
  for (const int version : {99, 177}) {
    fake_tws::FakeTws fake(sample_options(version));
    const auto client = TwsClient::connect(fake.address(), 1, quick_settings());
    ASSERT_FALSE(client.has_value());
    EXPECT_EQ(client.error().text, "TWS chose server version " + std::to_string(version) + ", outside 100..176");
  }
}

}  // namespace
}  // namespace kestrune::tws
