/*
 * Implements WsSocket over Beast. connect builds a Session that matches the URL's scheme, runs the
 * whole handshake under one deadline, and follows redirects with a fresh Session for each attempt.
 * Each Connection owns an io_context that runs only inside its own calls, so a read can time out
 * while its async_read stays pending; the next read then picks up that result. Control frames pass
 * from Beast's control callback into a queue that read empties before it returns data. A failed
 * read or send, a refused send of a pong, or tear_down leaves the connection Finished, and later
 * calls report an already closed socket.
 */
#include "dxtrade/websocket/ws_socket.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <optional>
#include <type_traits>
#include <utility>  // before Boost: asio uses std::exchange without including it

#include "dxtrade/websocket/error_code_mapping.h"

namespace kestrune::dxtrade::websocket {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

// The connection behind a WsSocket: its own io_context, driven only from the calling thread,
// so that every wait has a deadline and a read can stay pending across a timeout.
struct WsSocket::Session {
  virtual ~Session() = default;
  virtual std::expected<WsHandshakeResponse, WsError> open(const WsRequest& request,
                                                           const WsRequestObserver& observer) = 0;
  virtual std::expected<SocketMessage, WsError> read() = 0;
  virtual std::expected<void, WsError> send(const SocketMessage& message) = 0;
  virtual void close() = 0;

  // Copied from the settings by Connection; each read waits at most this long, and zero runs only
  // handlers that are already ready.
  std::chrono::milliseconds read_timeout{0};
};

namespace {

// The fields of a handshake request in the order they are sent.
HeaderList header_list(const ws::request_type& request) {
  HeaderList headers;
  // Keeps Beast's spelling and order of the fields; a field that appears twice stays two entries.
  for (const auto& field : request) headers.push_back({std::string(field.name_string()), std::string(field.value())});
  return headers;
}

// Puts the caller's headers first, in the caller's order, with the key that Beast generated
// (it checks the server's answer against that key); Beast's other handshake fields follow
// only where the caller left them out.
void order_request_fields(ws::request_type& request, const HeaderList& wanted) {
  // Both snapshots must be taken before the erase loop empties the request. The key is the one
  // Beast checks the server's accept value against.
  const HeaderList own = header_list(request);
  const std::string key(request[beast::http::field::sec_websocket_key]);
  for (auto field = request.begin(); field != request.end();) field = request.erase(field);
  for (const auto& header : wanted) {
    // A caller's Sec-WebSocket-Key entry keeps its position but carries Beast's key; every other
    // value goes out as given.
    request.insert(header.name, header_name_is(header.name, "Sec-WebSocket-Key") ? key : header.value);
  }
  for (const auto& header : own) {
    // A caller's entry with the same name, as header_name_is judges it, replaces Beast's field.
    const bool listed = std::any_of(wanted.begin(), wanted.end(),
                                    [&](const HttpHeader& other) { return header_name_is(other.name, header.name); });
    if (!listed) request.insert(header.name, header.value);
  }
}

// Peer verification is on, and trust comes from the system default paths unless the settings name
// a CA file. The first failure skips the later steps and becomes a single Tls error.
std::expected<std::unique_ptr<ssl::context>, WsError> tls_context(const WsClientSettings& settings) {
  auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
  error_code failure;
  context->set_verify_mode(ssl::verify_peer, failure);
  if (!failure) {
    if (settings.ca_file.empty()) {
      context->set_default_verify_paths(failure);
    } else {
      context->load_verify_file(settings.ca_file, failure);
    }
  }
  if (failure)
    return std::unexpected(
        WsError::of_kind(WsErrorKind::Tls, "cannot load trusted certificates: " + failure.message()));
  return context;
}

// Only these statuses are followed; 300 and 304, for example, are not.
bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

template <class Next>
class Connection final : public WsSocket::Session {
  // Any stream other than a plain TCP socket is taken to be the TLS stream; make_session creates
  // only these two kinds.
  static constexpr bool uses_tls = !std::is_same_v<Next, tcp::socket>;

 public:
  Connection(const WsClientSettings& settings, std::unique_ptr<ssl::context> tls)
      : m_settings(settings), m_tls(std::move(tls)), m_ws(make_stream(m_io, m_tls.get())) {
    read_timeout = settings.read_timeout;
    // Each message goes out as a single frame; Beast does not split it.
    m_ws.auto_fragment(false);
  }

  // Runs the remaining handlers before the members they use are destroyed.
  ~Connection() override { tear_down(); }

  std::expected<WsHandshakeResponse, WsError> open(const WsRequest& request,
                                                   const WsRequestObserver& observer) override {
    // One deadline covers resolve, connect, the TLS handshake and the upgrade together. With a 10
    // s handshake timeout and a connect that takes 7 s, the later steps share the remaining 3 s.
    const auto deadline = Clock::now() + m_settings.handshake_timeout;
    const WsUrl& url = request.url;

    // Held by shared_ptr, so a resolve handler that runs after a timeout still writes into live
    // storage.
    auto endpoints = std::make_shared<tcp::resolver::results_type>();
    const auto resolved = await(
        [&](auto done) {
          m_resolver.async_resolve(url.host(), std::to_string(url.port()),
                                   [endpoints, done](error_code failure, tcp::resolver::results_type results) mutable {
                                     *endpoints = std::move(results);
                                     done(failure);
                                   });
        },
        deadline);
    // An empty result means the deadline passed; a set code means the step failed.
    if (!resolved) return handshake_timed_out();
    if (*resolved) return std::unexpected(ws_error_of(*resolved));

    const auto connected =
        await([&](auto done) { asio::async_connect(beast::get_lowest_layer(m_ws), *endpoints, done); }, deadline);
    if (!connected) return handshake_timed_out();
    if (*connected) return std::unexpected(ws_error_of(*connected));

    if constexpr (uses_tls) {
      // The expected name must be set on the SSL handle before the TLS handshake starts.
      if (auto checked = check_peer_name(url.host()); !checked) return std::unexpected(checked.error());
      const auto secured =
          await([&](auto done) { m_ws.next_layer().async_handshake(ssl::stream_base::client, done); }, deadline);
      if (!secured) return handshake_timed_out();
      if (*secured) return std::unexpected(ws_error_of(*secured));
    }

    // Beast runs the decorator while it builds the request, after adding its own fields and key,
    // so the reordering sees the generated key. The observer gets the headers exactly as they are
    // sent.
    m_ws.set_option(ws::stream_base::decorator(
        [headers = request.headers, url_text = url.text(), observer](ws::request_type& sent) {
          order_request_fields(sent, headers);
          if (observer) observer(url_text, header_list(sent));
        }));
    auto response = std::make_shared<ws::response_type>();
    const auto upgraded = await(
        [&](auto done) {
          m_ws.async_handshake(*response, url.authority(), url.target(),
                               [response, done](error_code failure) mutable { done(failure); });
        },
        deadline);
    if (!upgraded) return handshake_timed_out();
    // upgrade_declined is not an error here: the non-101 response is returned so that connect can
    // follow a redirect or report the status.
    if (*upgraded && *upgraded != ws::error::upgrade_declined) return std::unexpected(ws_error_of(*upgraded));

    WsHandshakeResponse answer{static_cast<std::uint16_t>(response->result_int()), std::string(response->reason()), {}};
    for (const auto& field : *response) {
      answer.headers.push_back({std::string(field.name_string()), std::string(field.value())});
    }
    // Control frames are watched only once the upgrade has succeeded.
    if (answer.status == 101) watch_control_frames();
    return answer;
  }

  std::expected<SocketMessage, WsError> read() override {
    // Queued control frames come out first, even ahead of a data message that has already arrived.
    if (auto control = next_control()) return std::move(*control);
    // The previous call handed out the peer's Close. This call reports the normal close once, and
    // every call after it gets already_closed.
    if (m_phase == Phase::PeerClosed) {
      m_phase = Phase::Finished;
      return std::unexpected(WsError::connection_closed());
    }
    if (m_phase == Phase::Finished) return std::unexpected(WsError::already_closed());

    // A read that is still pending, or a result that arrived but was not yet returned, is reused
    // rather than started again.
    if (!m_reading && !m_read_result) start_read();
    // Stops early when a control frame arrives, even while the data read is still pending.
    drive_until([&] { return m_read_result.has_value() || !m_controls.empty(); }, Clock::now() + read_timeout);
    if (auto control = next_control()) return std::move(*control);
    // The async_read stays pending, so the socket stays usable after this timeout.
    if (!m_read_result) return std::unexpected(WsError::timed_out("read timed out"));

    ReadResult result = std::move(*m_read_result);
    m_read_result.reset();
    // Any read failure, including Beast's closed after the close handshake, ends the connection
    // for all later calls.
    if (result.failure) {
      m_phase = Phase::Finished;
      return std::unexpected(ws_error_of(result.failure));
    }
    return SocketMessage{result.text ? WsOpcode::Text : WsOpcode::Binary, std::move(result.data), std::nullopt};
  }

  std::expected<void, WsError> send(const SocketMessage& message) override {
    if (m_phase != Phase::Open) return std::unexpected(WsError::already_closed());
    std::optional<error_code> written;
    const auto deadline = Clock::now() + m_settings.write_timeout;
    if (message.opcode == WsOpcode::Text) {
      // Text is the only data opcode this stream sends; binary is refused below.
      m_ws.text(true);
      written = await([&](auto done) { m_ws.async_write(asio::buffer(message.data), done); }, deadline);
    } else if (message.opcode == WsOpcode::Pong) {
      // Beast has already answered each ping, so the caller's pongs are dropped, one for each
      // counted ping. After two pings, three pongs send only the third.
      if (m_answered_pings > 0) {
        --m_answered_pings;
        return {};
      }
      // A control frame's payload may not exceed ws::ping_data::max_size_n bytes (125 in the
      // WebSocket protocol).
      if (message.data.size() > ws::ping_data::max_size_n)
        return std::unexpected(WsError::of_kind(WsErrorKind::Protocol, "control frame payload too long"));
      const ws::ping_data payload(message.data.data(), message.data.size());
      written = await([&](auto done) { m_ws.async_pong(payload, done); }, deadline);
    } else {
      return std::unexpected(WsError::of_kind(WsErrorKind::Protocol, "only text and pong messages can be sent"));
    }
    if (!written) {
      tear_down();  // a partly written frame cannot be taken back
      return std::unexpected(WsError::timed_out("write timed out"));
    }
    if (*written) {
      m_phase = Phase::Finished;
      return std::unexpected(ws_error_of(*written));
    }
    return {};
  }

  // The close message, the wait for its answer and the release of the connection share one
  // close time limit, however long the peer stalls.
  void close() override {
    const auto deadline = Clock::now() + m_settings.close_timeout;
    // No close message is sent when the peer already closed (Beast answers that itself), when the
    // phase has left Open, or when the stream is not open.
    if (m_phase == Phase::Open && !m_peer_closed && m_ws.is_open()) {
      // The outcome is ignored, because tear_down follows either way under the same deadline.
      await([&](auto done) { m_ws.async_close(ws::close_reason(ws::close_code::none), done); }, deadline);
    }
    tear_down(deadline);
  }

 private:
  // Open until a failure or teardown. PeerClosed once read has returned the peer's Close. Finished
  // after the normal-close report, a failure or a teardown.
  enum class Phase { Open, PeerClosed, Finished };

  // The async_read handler fills this, and it stays until read returns it, so a result that
  // arrives after a timeout is not lost.
  struct ReadResult {
    error_code failure;
    bool text = false;
    std::string data;
  };

  // false is Beast's deflate-support argument, so the stream has no permessage-deflate support.
  static ws::stream<Next, false> make_stream(asio::io_context& io, ssl::context* tls) {
    if constexpr (uses_tls) {
      return ws::stream<Next, false>(io, *tls);
    } else {
      return ws::stream<Next, false>(io);
    }
  }

  // Runs handlers until `done` holds; false when the deadline came first or nothing is left
  // to run. Pending operations stay pending.
  template <class Done>
  bool drive_until(const Done& done, Clock::time_point deadline) {
    while (!done()) {
      // run_one_until leaves the context stopped once it runs out of work, so the context must be
      // restarted before it can run again.
      if (m_io.stopped()) m_io.restart();
      // Zero means the deadline passed or no work was queued; done() is checked once more and
      // decides the result.
      if (m_io.run_one_until(deadline) == 0) return done();
    }
    return true;
  }

  // Starts one operation with a completion handler taking (error_code, ...) and drives it.
  // Nothing when the deadline came first; the operation is then still pending. The result
  // is shared with the handler, so a handler that runs late never writes into a returned
  // call's frame.
  template <class Initiate>
  std::optional<error_code> await(const Initiate& initiate, Clock::time_point deadline) {
    auto result = std::make_shared<std::optional<error_code>>();
    // Handlers receive the error first; extra arguments such as byte counts or an endpoint are
    // ignored.
    initiate([result](error_code failure, auto&&...) { *result = failure; });
    if (!drive_until([&] { return result->has_value(); }, deadline)) return std::nullopt;
    return *result;
  }

  std::unexpected<WsError> handshake_timed_out() {
    // Pending operations are cancelled and the phase becomes Finished, so this Session cannot be
    // used again.
    tear_down();
    return std::unexpected(WsError::timed_out("WebSocket handshake timed out"));
  }

  // SNI and the host-name check for a name; the address check for an IP literal.
  std::expected<void, WsError> check_peer_name(const std::string& host) {
    SSL* handle = m_ws.next_layer().native_handle();
    error_code not_an_address;
    // If make_address succeeds, the host is an IP literal; a failure code means it is a host name.
    asio::ip::make_address(host, not_an_address);
    const bool ok =
        not_an_address ? SSL_set_tlsext_host_name(handle, host.c_str()) == 1 && SSL_set1_host(handle, host.c_str()) == 1
                       : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(handle), host.c_str()) == 1;
    if (!ok) return std::unexpected(WsError::of_kind(WsErrorKind::Tls, "cannot set the expected host name"));
    return {};
  }

  // Pings, pongs and the peer's close are reported as messages in the order they arrive;
  // Beast has already queued the pong that answers a ping.
  void watch_control_frames() {
    m_ws.control_callback([this](ws::frame_type kind, beast::string_view payload) {
      switch (kind) {
        case ws::frame_type::ping:
          // Counted so that send can drop the caller's matching pong.
          ++m_answered_pings;
          m_controls.push_back({WsOpcode::Ping, std::string(payload), std::nullopt});
          break;
        case ws::frame_type::pong:
          m_controls.push_back({WsOpcode::Pong, std::string(payload), std::nullopt});
          break;
        case ws::frame_type::close: {
          m_peer_closed = true;
          const ws::close_reason& reason = m_ws.reason();
          std::optional<WsCloseFrame> frame;
          // A close without a status code leaves the frame absent; the code and reason come from
          // m_ws.reason().
          if (reason.code != ws::close_code::none) {
            frame = WsCloseFrame{reason.code, std::string(reason.reason.data(), reason.reason.size())};
          }
          m_controls.push_back({WsOpcode::Close, "", std::move(frame)});
          break;
        }
      }
    });
  }

  std::optional<SocketMessage> next_control() {
    if (m_controls.empty()) return std::nullopt;
    SocketMessage message = std::move(m_controls.front());
    m_controls.pop_front();
    // Handing out the Close moves the phase to PeerClosed, and the next read then reports the
    // normal close.
    if (message.opcode == WsOpcode::Close) m_phase = Phase::PeerClosed;
    return message;
  }

  void start_read() {
    m_reading = true;
    // The handler uses this and m_buffer, so a pending read relies on tear_down running the
    // remaining handlers before the Connection is destroyed.
    m_ws.async_read(m_buffer, [this](error_code failure, std::size_t) {
      m_reading = false;
      ReadResult result{failure, m_ws.got_text(), {}};
      // On failure the data stays empty; the buffer is cleared either way, so the next read starts
      // with nothing in it.
      if (!failure) result.data = beast::buffers_to_string(m_buffer.data());
      m_buffer.consume(m_buffer.size());
      m_read_result = std::move(result);
    });
  }

  // Closes the transport and lets pending operations finish with their error until the
  // deadline, once: a later call (the destructor's) does not wait again. Operations still
  // pending then are dropped with the io_context, their handlers never run.
  void tear_down(std::optional<Clock::time_point> deadline = std::nullopt) {
    // The phase is set on every call, even a repeated one that returns at once.
    m_phase = Phase::Finished;
    if (m_torn_down) return;
    m_torn_down = true;
    // Cancelling the resolver and closing the lowest layer make pending operations complete with
    // errors, and run_until below delivers those errors.
    m_resolver.cancel();
    error_code ignored;
    beast::get_lowest_layer(m_ws).close(ignored);
    m_io.restart();
    // Without a deadline this waits up to the close timeout.
    m_io.run_until(deadline.value_or(Clock::now() + m_settings.close_timeout));
  }

  const WsClientSettings m_settings;
  // m_io is declared before the stream and resolver that use it, so it is built first and
  // destroyed after them; m_tls likewise outlives m_ws.
  asio::io_context m_io;
  std::unique_ptr<ssl::context> m_tls;
  ws::stream<Next, false> m_ws;
  tcp::resolver m_resolver{m_io};
  beast::flat_buffer m_buffer;
  Phase m_phase = Phase::Open;
  bool m_reading = false;
  bool m_peer_closed = false;
  bool m_torn_down = false;
  std::optional<ReadResult> m_read_result;
  std::deque<SocketMessage> m_controls;
  // Pings that Beast has answered whose matching caller pong has not yet been dropped.
  std::size_t m_answered_pings = 0;
};

std::expected<std::unique_ptr<WsSocket::Session>, WsError> make_session(const WsUrl& url,
                                                                        const WsClientSettings& settings) {
  if (!url.is_supported())
    return std::unexpected(WsError::of_kind(WsErrorKind::Url, "URL scheme not supported: " + url.scheme()));
  // A plain ws connection needs no TLS context, so none is created.
  if (!url.uses_tls()) return std::make_unique<Connection<tcp::socket>>(settings, nullptr);
  auto context = tls_context(settings);
  if (!context) return std::unexpected(context.error());
  return std::make_unique<Connection<ssl::stream<tcp::socket>>>(settings, std::move(*context));
}

}  // namespace

std::expected<WsHandshake, WsError> WsSocket::connect(const WsRequest& request, const WsClientSettings& settings,
                                                      const WsRequestObserver& observer) {
  // Copied because each redirect replaces it.
  WsRequest attempt = request;
  for (int redirects = 0;; ++redirects) {
    // Every attempt, a redirect included, gets a fresh Session and connection, and its stream type
    // follows the target's scheme.
    auto session = make_session(attempt.url, settings);
    if (!session) return std::unexpected(session.error());
    auto response = (*session)->open(attempt, observer);
    if (!response) return std::unexpected(response.error());
    if (response->status == 101) return WsHandshake{WsSocket(std::move(*session)), std::move(*response)};

    const auto location =
        std::find_if(response->headers.begin(), response->headers.end(),
                     [](const HttpHeader& header) { return header_name_is(header.name, "Location"); });
    if (!is_redirect(response->status) || location == response->headers.end()) {
      return std::unexpected(WsError::of_kind(
          WsErrorKind::Http,
          "handshake refused with HTTP status " + std::to_string(response->status) + " " + response->reason));
    }
    // redirects counts the redirects already followed. With max_redirects 2, the third redirect
    // response is refused, so at most three handshakes run.
    if (redirects == settings.max_redirects) {
      return std::unexpected(WsError::of_kind(
          WsErrorKind::Http, "too many redirects (more than " + std::to_string(settings.max_redirects) + ")"));
    }
    // A relative Location is resolved against the URL of the attempt that answered.
    auto target = resolve_location(attempt.url, location->value);
    if (!target)
      return std::unexpected(WsError::of_kind(WsErrorKind::Url, "invalid redirect location: " + target.error()));
    // Moving from wss to ws is refused, while moving from ws to wss is allowed.
    if (attempt.url.uses_tls() && !target->uses_tls()) {
      return std::unexpected(
          WsError::of_kind(WsErrorKind::Url, "refused a redirect from wss to ws: " + target->text()));
    }
    // The old session is destroyed at the end of this iteration, and its destructor runs
    // tear_down.
    attempt = redirected(attempt, std::move(*target));
  }
}

WsSocket::WsSocket(std::unique_ptr<Session> session) : m_session(std::move(session)) {}
WsSocket::WsSocket(WsSocket&&) noexcept = default;
WsSocket& WsSocket::operator=(WsSocket&&) noexcept = default;
WsSocket::~WsSocket() = default;

// Takes effect from the next read.
void WsSocket::set_read_timeout(std::chrono::milliseconds timeout) { m_session->read_timeout = timeout; }
std::chrono::milliseconds WsSocket::read_timeout() const { return m_session->read_timeout; }
std::expected<SocketMessage, WsError> WsSocket::read() { return m_session->read(); }
std::expected<void, WsError> WsSocket::send(const SocketMessage& message) { return m_session->send(message); }
void WsSocket::close() { m_session->close(); }

}  // namespace kestrune::dxtrade::websocket
