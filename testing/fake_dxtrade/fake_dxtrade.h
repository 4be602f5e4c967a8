#pragma once
// A fake dxTrade web platform for tests and end-to-end runs. It answers from a table of
// handlers, one per (method, path), which tests may replace; the defaults behave like the
// platform (see session_routes.h, push_routes.h and rest_routes.h). Every request is
// recorded exactly as received, and every frame a push client sends.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_dxtrade/fake_http.h"
#include "fake_dxtrade/http_server.h"
#include "fake_dxtrade/push_connection.h"
#include "fake_dxtrade/push_script.h"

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
  // `reply` to the next such request only, ahead of the handler there; queued replies are
  // given in the order queued.
  void reply_once(std::string method, std::string path, FakeReply reply);

  std::vector<FakeRequest> requests() const;
  std::vector<FakeRequest> requests_to(std::string_view path) const;
  // How many requests to `path` have arrived, without copying them.
  std::size_t request_count(std::string_view path) const;
  // Waits until `count` requests to `path` have arrived, woken by the arrival itself; false
  // at `deadline`.
  bool wait_for_requests(std::string_view path, std::size_t count,
                         std::chrono::steady_clock::time_point deadline) const;

  // The script of the next push connection that holds a session; scripts are taken in the
  // order queued, and a connection finding none plays the standard snapshot.
  void push_script(FakePushScript script);
  // The push connector's handler, also for serving it under another path: the upgrade to a
  // new push connection, which plays the stale-session close when the request carries no
  // session cookie; 400 for another query.
  FakeHandler connector();
  // The index-th push connection (from 0), waiting at most `timeout` for it to open; null
  // when it did not.
  std::shared_ptr<FakePushConnection> push_connection(
      std::size_t index, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

 private:
  FakeReply answer(const FakeRequest& request);
  FakePushScript next_push_script();

  const FakeDxTradeOptions m_options;
  mutable std::mutex m_mutex;
  std::map<std::pair<std::string, std::string>, FakeHandler, std::less<>> m_routes;
  std::map<std::pair<std::string, std::string>, std::deque<FakeReply>, std::less<>> m_once_replies;
  std::vector<FakeRequest> m_requests;
  std::map<std::string, std::size_t, std::less<>> m_request_counts;  // by path
  mutable std::condition_variable m_request_arrived;
  std::deque<FakePushScript> m_push_scripts;
  std::vector<std::shared_ptr<FakePushConnection>> m_push_connections;
  mutable std::condition_variable m_push_opened;
  FakeHttpServer m_server;  // last: it stops before the tables it uses go away
};

}  // namespace kestrune::fake_dxtrade
