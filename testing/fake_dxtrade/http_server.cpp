/*
 * Runs the fake HTTP server as Boost.Asio coroutines on one io_context, whose run() has a thread
 * to itself. An accept loop numbers each connection and spawns a coroutine for it. After a TLS
 * handshake when one is configured, that coroutine loops: read a request, record it, ask the
 * handler, wait out any delay and hold, then write the reply. A reply that carries a push
 * connection ends the loop after the 101, and the stream, with any bytes read but not yet used,
 * passes to start_push_session. Connection state is touched only on the server's thread, and the
 * destructor stops the context and joins that thread.
 */
#include "fake_dxtrade/http_server.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <thread>
#include <utility>  // before Boost: asio's awaitable.hpp uses std::exchange

#include "fake_dxtrade/push_io.h"

namespace kestrune::fake_dxtrade {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// A released hold is noticed within about this long.
constexpr std::chrono::milliseconds hold_poll_interval{1};

// Header fields are copied in the order the parser stored them, duplicates included; received_at
// is taken after the whole request has been read.
FakeRequest recorded(const http::request<http::string_body>& request, std::size_t connection) {
  FakeRequest out;
  out.method = std::string(request.method_string());
  out.target = std::string(request.target());
  for (const auto& field : request) out.headers.emplace_back(field.name_string(), field.value());
  out.body = request.body();
  out.connection = connection;
  out.received_at = std::chrono::steady_clock::now();
  return out;
}

http::response<http::string_body> response_of(const FakeReply& reply, const http::request<http::string_body>& request) {
  http::response<http::string_body> response;
  response.version(request.version());
  response.result(reply.status);
  // insert rather than set, so repeated names such as two Set-Cookie headers all go out.
  for (const auto& [name, value] : reply.headers) response.insert(name, value);
  response.body() = reply.body;
  response.keep_alive(request.keep_alive());
  // Sets the length from the body, so replies need not give Content-Length.
  response.prepare_payload();
  return response;
}

// The 101 that completes a WebSocket upgrade; the reply's own headers win, so a test can
// send a wrong Sec-WebSocket-Accept.
http::response<http::empty_body> upgrade_response_of(const FakeReply& reply,
                                                     const http::request<http::string_body>& request) {
  http::response<http::empty_body> response;
  // Fixed at 1.1 for the upgrade, whatever version the request gave.
  response.version(11);
  response.result(reply.status);
  for (const auto& [name, value] : reply.headers) response.insert(name, value);
  // Names are matched here without regard to case, so a test's "upgrade" header keeps the default
  // out.
  const auto lacks = [&](beast::string_view name) {
    return std::none_of(reply.headers.begin(), reply.headers.end(),
                        [&](const auto& header) { return beast::iequals(header.first, name); });
  };
  if (lacks("Upgrade")) response.set(http::field::upgrade, "websocket");
  if (lacks("Connection")) response.set(http::field::connection, "Upgrade");
  if (lacks("Sec-WebSocket-Accept"))
    response.set(http::field::sec_websocket_accept,
                 websocket_accept(std::string(request[http::field::sec_websocket_key])));
  return response;
}

}  // namespace

// next_connection starts at 1, so the default 0 of FakeRequest never names a real connection; only
// the server's thread touches it, so it needs no atomic.
struct FakeHttpServer::Impl {
  asio::io_context io;
  std::optional<asio::ssl::context> tls;
  tcp::acceptor acceptor{io};
  FakeHandler handler;
  std::uint16_t port = 0;
  std::size_t next_connection = 1;
  std::thread thread;

  // Polled rather than signalled: a release from the test's thread then never touches this
  // server's objects, whatever outlives what.
  asio::awaitable<void> wait_for_release(FakeHold& hold) {
    // Marked before waiting, so the test's wait_until_holding() returns while the reply is still
    // held; the limit runs from here, after any delay.
    hold.start_holding();
    const auto deadline = std::chrono::steady_clock::now() + hold.limit();
    asio::steady_timer timer(io);
    // Ends on release or at the deadline; the reply is sent either way.
    while (!hold.released() && std::chrono::steady_clock::now() < deadline) {
      timer.expires_after(hold_poll_interval);
      error_code ignored;
      co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
  }

  // Answers requests until the connection ends; a reply that upgrades to a push connection
  // ends the HTTP exchange and is handed back, with the stream, to the caller.
  template <class Stream>
  asio::awaitable<std::shared_ptr<FakePushConnection>> serve(Stream& stream, beast::flat_buffer& buffer,
                                                             std::size_t connection) {
    // One iteration per request on a kept-alive connection.
    for (;;) {
      error_code failure;
      http::request<http::string_body> request;
      // The buffer outlives the loop and may hold bytes read past the request, such as a frame the
      // client sent right after the upgrade; those bytes go to the push session with the stream.
      co_await http::async_read(stream, buffer, request, asio::redirect_error(asio::use_awaitable, failure));
      // Also taken when the client closes between requests.
      if (failure) co_return nullptr;
      // The handler runs inside this coroutine on the single server thread, so no other connection
      // is served while it runs.
      const FakeReply reply = handler(recorded(request, connection));
      if (reply.delay.count() > 0) {
        asio::steady_timer timer(io, reply.delay);
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, failure));
      }
      // The hold is waited for after the delay.
      if (reply.hold) co_await wait_for_release(*reply.hold);
      if (reply.push) {
        auto response = upgrade_response_of(reply, request);
        co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, failure));
        // On success the caller takes over the stream.
        if (!failure) co_return reply.push;
        // Nothing of its script will be played: waiters for it need not wait.
        reply.push->mark_closed();
        co_return nullptr;
      }
      auto response = response_of(reply, request);
      co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, failure));
      // Ends after a write error or when either side asked to close; the caller then shuts the
      // connection down.
      if (failure || !response.keep_alive()) co_return nullptr;
    }
  }

  asio::awaitable<void> serve_plain(tcp::socket socket, std::size_t connection) {
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    // The push session takes the stream and buffer by move, so this coroutine must not use them
    // afterwards.
    if (auto push = co_await serve(stream, buffer, connection)) {
      start_push_session(std::move(stream), std::move(buffer), std::move(push));
      co_return;
    }
    error_code ignored;
    // Half-closes the connection, so the client sees end of stream after the last reply.
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  asio::awaitable<void> serve_tls(tcp::socket socket, std::size_t connection) {
    // Only spawned when tls is set, so *tls is the one context shared by all connections.
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), *tls);
    error_code failure;
    co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, failure));
    if (failure) co_return;  // e.g. a client that does not trust the certificate
    beast::flat_buffer buffer;
    if (auto push = co_await serve(stream, buffer, connection)) {
      start_push_session(std::move(stream), std::move(buffer), std::move(push));
      co_return;
    }
    // Sends the TLS close_notify before the connection ends.
    co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, failure));
  }

  asio::awaitable<void> accept_connections() {
    for (;;) {
      error_code failure;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, failure));
      // Accepting fails once the acceptor is closed or the context has stopped, and that ends the
      // loop.
      if (failure) co_return;
      // Replies and push frames go out in several small writes; with Nagle's algorithm each
      // one after the first waits for the client's delayed acknowledgement (tens of ms).
      socket.set_option(tcp::no_delay(true), failure);
      const std::size_t connection = next_connection++;
      if (tls) {
        // Detached: each connection's coroutine owns its socket and ends on its own, and its
        // errors go nowhere.
        asio::co_spawn(io, serve_tls(std::move(socket), connection), asio::detached);
      } else {
        asio::co_spawn(io, serve_plain(std::move(socket), connection), asio::detached);
      }
    }
  }
};

// Throws when the PEM text or the port cannot be used; the thread starts only after every setup
// step has succeeded.
FakeHttpServer::FakeHttpServer(std::optional<FakeTls> tls, FakeHandler handler, std::uint16_t port)
    : m_impl(std::make_unique<Impl>()) {
  m_impl->handler = std::move(handler);
  if (tls) {
    auto& context = m_impl->tls.emplace(asio::ssl::context::tls_server);
    context.use_certificate_chain(asio::buffer(tls->certificate_pem));
    context.use_private_key(asio::buffer(tls->private_key_pem), asio::ssl::context::pem);
  }
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  m_impl->acceptor.open(endpoint.protocol());
  // Lets a fixed port be bound again while an earlier run's connections are still in TIME_WAIT.
  m_impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
  m_impl->acceptor.bind(endpoint);
  m_impl->acceptor.listen();
  // With port 0, this reads the port the system chose.
  m_impl->port = m_impl->acceptor.local_endpoint().port();
  // Spawned before run(), so the context has work and run() does not return at once.
  asio::co_spawn(m_impl->io, m_impl->accept_connections(), asio::detached);
  // The raw Impl pointer stays valid because the destructor joins this thread before m_impl frees
  // it.
  m_impl->thread = std::thread([impl = m_impl.get()] { impl->io.run(); });
}

FakeHttpServer::~FakeHttpServer() {
  // Stopping abandons connections mid-request (a delayed reply is never sent); the context's
  // destruction then frees them.
  m_impl->io.stop();
  m_impl->thread.join();
}

std::uint16_t FakeHttpServer::port() const { return m_impl->port; }

}  // namespace kestrune::fake_dxtrade
