#pragma once
// Requests as a fake server received them and the replies it is told to send.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_dxtrade/fake_hold.h"

namespace kestrune::fake_dxtrade {

class FakePushConnection;

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

// Exactly as received: header names in their case and order, duplicates and empty values kept.
struct FakeRequest {
  std::string method;
  std::string target;  // raw, query included
  FakeHeaders headers;
  std::string body;
  std::size_t connection = 0;  // requests on one kept-alive connection share this number
  std::chrono::steady_clock::time_point received_at;

  std::string_view path() const { return std::string_view(target).substr(0, target.find('?')); }
  // The first value of a header, its name compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

struct FakeReply {
  unsigned status = 200;
  FakeHeaders headers;
  std::string body;
  std::chrono::milliseconds delay{0};  // waited before the reply is sent
  // With status 101: the WebSocket upgrade (Upgrade, Connection and Sec-WebSocket-Accept are
  // added where `headers` lacks them), after which the connection plays this push connection.
  std::shared_ptr<FakePushConnection> push = nullptr;
  // Waited for after the delay: the reply goes out once the hold is released or at its limit.
  std::shared_ptr<FakeHold> hold = nullptr;

  static FakeReply json(std::string body, unsigned status = 200);
  static FakeReply redirect(std::string location, unsigned status = 302);
};

using FakeHandler = std::function<FakeReply(const FakeRequest&)>;

// The server's certificate chain and key, PEM encoded.
struct FakeTls {
  std::string certificate_pem;
  std::string private_key_pem;
};

}  // namespace kestrune::fake_dxtrade
