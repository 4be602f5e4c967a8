#pragma once
// A fake dxTrade web platform for tests and end-to-end runs. It answers from a table of
// handlers, one per (method, path), which tests may replace; the defaults behave like the
// platform (see session_routes.h). Every request is recorded exactly as received.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_dxtrade/fake_http.h"
#include "fake_dxtrade/http_server.h"

namespace kestrune::fake_dxtrade {

struct FakeDxTradeOptions {
  std::optional<FakeTls> tls;  // serves https when set
  std::uint16_t port = 0;      // 0: any free port
  std::string username = "trader";
  std::string password = "secret";
  std::string csrf_token = "5f0c1e9a-csrf-7d2b";
};

class FakeDxTrade {
 public:
  explicit FakeDxTrade(FakeDxTradeOptions options = {});

  const FakeDxTradeOptions& options() const { return m_options; }
  std::uint16_t port() const { return m_server.port(); }
  // "http://127.0.0.1:port" or "https://…", without a trailing "/".
  std::string base_url() const;

  // The handler that answers every request to `path` (the target without its query) with
  // `method`; replaces the one there.
  void route(std::string method, std::string path, FakeHandler handler);
  // The same reply to every such request.
  void reply(std::string method, std::string path, FakeReply reply);

  std::vector<FakeRequest> requests() const;
  std::vector<FakeRequest> requests_to(std::string_view path) const;

 private:
  FakeReply answer(const FakeRequest& request);

  const FakeDxTradeOptions m_options;
  mutable std::mutex m_mutex;
  std::map<std::pair<std::string, std::string>, FakeHandler, std::less<>> m_routes;
  std::vector<FakeRequest> m_requests;
  FakeHttpServer m_server;  // last: it stops before the tables it uses go away
};

}  // namespace kestrune::fake_dxtrade
