/*
 * Implements the fake platform on top of FakeHttpServer. Every request the server reads goes to
 * answer(), which records and counts it under one mutex, then replies with a queued one-off reply,
 * the handler for its (method, path), or a 404. Tests change that table with route(), reply() and
 * reply_once(), and read the records through requests() and the wait functions, which the server's
 * thread wakes. Push connections come from the connector() handler, which pairs each upgrade with
 * the next queued push script and lists the connection for push_connection().
 */
#include "fake_dxtrade/fake_dxtrade.h"

#include "fake_dxtrade/push_routes.h"
#include "fake_dxtrade/rest_routes.h"
#include "fake_dxtrade/session_routes.h"

namespace kestrune::fake_dxtrade {

FakeDxTrade::FakeDxTrade(FakeDxTradeOptions options)
    : m_options(std::move(options)),
      m_server(
          m_options.tls, [this](const FakeRequest& request) { return answer(request); }, m_options.port) {
  // The default routes go in through route(), which takes the lock, since the server's thread is
  // already running by now.
  add_session_routes(*this);
  add_push_routes(*this);
  add_rest_routes(*this);
}

std::string FakeDxTrade::base_url() const {
  return (m_options.tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port());
}

void FakeDxTrade::route(std::string method, std::string path, FakeHandler handler) {
  std::lock_guard lock(m_mutex);
  // Keys compare exactly, including the method's case; a second call for the same pair replaces
  // the handler.
  m_routes.insert_or_assign({std::move(method), std::move(path)}, std::move(handler));
}

void FakeDxTrade::reply(std::string method, std::string path, FakeReply reply) {
  // Each request gets a copy of reply, but a push or hold in it is a shared pointer and so is
  // shared by all those requests.
  route(std::move(method), std::move(path), [reply = std::move(reply)](const FakeRequest&) { return reply; });
}

std::vector<FakeRequest> FakeDxTrade::requests() const {
  std::lock_guard lock(m_mutex);
  // Copied under the lock, so the caller reads the records while the server keeps appending.
  return m_requests;
}

std::vector<FakeRequest> FakeDxTrade::requests_to(std::string_view path) const {
  std::vector<FakeRequest> matching;
  for (auto& request : requests()) {
    // The query is not compared: a request to "/a?b=1" matches path "/a".
    if (request.path() == path) matching.push_back(std::move(request));
  }
  return matching;
}

std::size_t FakeDxTrade::request_count(std::string_view path) const {
  std::lock_guard lock(m_mutex);
  // std::less<> lets find take the string_view without building a string; a path never seen counts
  // 0.
  const auto found = m_request_counts.find(path);
  return found == m_request_counts.end() ? 0 : found->second;
}

bool FakeDxTrade::wait_for_requests(std::string_view path, std::size_t count,
                                    std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(m_mutex);
  // The predicate is checked first, so requests that already arrived give true at once; answer()
  // notifies on each arrival.
  return m_request_arrived.wait_until(lock, deadline, [&] {
    const auto found = m_request_counts.find(path);
    return found != m_request_counts.end() && found->second >= count;
  });
}

void FakeDxTrade::push_script(FakePushScript script) {
  std::lock_guard lock(m_mutex);
  m_push_scripts.push_back(std::move(script));
}

FakePushScript FakeDxTrade::next_push_script() {
  std::lock_guard lock(m_mutex);
  // Queued scripts are taken first in, first out; when none is left, standard_snapshot() is
  // played.
  if (m_push_scripts.empty()) return standard_snapshot();
  FakePushScript script = std::move(m_push_scripts.front());
  m_push_scripts.pop_front();
  return script;
}

FakeHandler FakeDxTrade::connector() {
  return [this](const FakeRequest& request) {
    // This runs from answer() outside the lock, which next_push_script() needs because it takes
    // m_mutex itself.
    if (!is_connector_query(request)) return FakeReply{400, {{"Content-Type", "text/plain"}}, "unexpected query", {}};
    auto connection = std::make_shared<FakePushConnection>(
        request, has_session_cookie(request) ? next_push_script() : stale_session());
    {
      std::lock_guard lock(m_mutex);
      m_push_connections.push_back(connection);
    }
    // Listed before notifying, so a push_connection() waiter for this index finds it.
    m_push_opened.notify_all();
    FakeReply reply;
    reply.status = 101;
    reply.push = std::move(connection);
    return reply;
  };
}

std::shared_ptr<FakePushConnection> FakeDxTrade::push_connection(std::size_t index,
                                                                 std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  // Indexes follow the order in which the connector ran; null when fewer than index + 1
  // connections opened within timeout.
  if (!m_push_opened.wait_for(lock, timeout, [&] { return m_push_connections.size() > index; })) return nullptr;
  return m_push_connections[index];
}

void FakeDxTrade::reply_once(std::string method, std::string path, FakeReply reply) {
  std::lock_guard lock(m_mutex);
  // Several replies for one route queue up and are given first in, first out.
  m_once_replies[{std::move(method), std::move(path)}].push_back(std::move(reply));
}

FakeReply FakeDxTrade::answer(const FakeRequest& request) {
  FakeHandler handler;
  {
    std::lock_guard lock(m_mutex);
    // Every request is recorded and counted before a reply is chosen, 404s included.
    m_requests.push_back(request);
    if (const auto counted = m_request_counts.find(request.path()); counted != m_request_counts.end()) {
      ++counted->second;
    } else {
      m_request_counts.emplace(std::string(request.path()), 1);
    }
    m_request_arrived.notify_all();
    const std::pair<std::string, std::string> route(request.method, request.path());
    // A queued one-off reply wins over the handler and is returned without calling it.
    if (const auto once = m_once_replies.find(route); once != m_once_replies.end() && !once->second.empty()) {
      FakeReply reply = std::move(once->second.front());
      once->second.pop_front();
      return reply;
    }
    const auto found = m_routes.find(route);
    // The handler is copied out and called after the lock is released: handlers such as
    // connector() take m_mutex themselves, and std::mutex is not recursive.
    if (found != m_routes.end()) handler = found->second;
  }
  if (!handler)
    return {404, {{"Content-Type", "text/plain"}}, "no route for " + request.method + " " + request.target, {}};
  return handler(request);
}

}  // namespace kestrune::fake_dxtrade
