#pragma once
// An HTTP/1.1 server on 127.0.0.1 (plain or TLS) with its own thread. Every request goes to
// one handler, on the server's thread; connections are kept alive as the client asks.
#include <cstdint>
#include <memory>
#include <optional>

#include "fake_dxtrade/fake_http.h"

namespace kestrune::fake_dxtrade {

class FakeHttpServer {
 public:
  // Port 0 takes any free port.
  FakeHttpServer(std::optional<FakeTls> tls, FakeHandler handler, std::uint16_t port = 0);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  std::uint16_t port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace kestrune::fake_dxtrade
