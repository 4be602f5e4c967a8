#pragma once
// A WebSocket client connection over TCP, with TLS for wss. Reads block until a whole
// message has arrived or the read timeout passes; a read that times out leaves the partly
// received message in place, so the next read goes on with it. Pings are answered by the
// client itself while it reads. Used by one thread at a time; it may move between threads.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "dxtrade/websocket/socket_message.h"
#include "dxtrade/websocket/ws_error.h"
#include "dxtrade/websocket/ws_request.h"
#include "dxtrade/wire_log/http_header.h"

namespace kestrune::dxtrade::websocket {

struct WsClientSettings {
  // A PEM file of certificates to trust instead of the system's; empty for the system's.
  // The peer's certificate and host name are always verified.
  std::string ca_file;
  // One attempt of the opening handshake: name lookup, TCP, TLS and the HTTP upgrade.
  std::chrono::milliseconds handshake_timeout{30'000};
  // A read's wait for a whole message, until set_read_timeout changes it.
  std::chrono::milliseconds read_timeout{15'000};
  // Sending one message; a send that runs out of time drops the connection.
  std::chrono::milliseconds write_timeout{15'000};
  // How long close() waits for the peer to answer its close.
  std::chrono::milliseconds close_timeout{1'000};
  // HTTP redirects followed by one connect.
  int max_redirects = 3;
};

struct WsHandshakeResponse {
  std::uint16_t status = 0;
  std::string reason;  // the status line's reason phrase
  HeaderList headers;  // in the order received
};

// Sees each handshake request as it goes out: the URL and the headers in the order sent,
// the client's generated key included. Called once per attempt, redirects included.
using WsRequestObserver = std::function<void(const std::string& url, const HeaderList& headers)>;

struct WsHandshake;

class WsSocket {
 public:
  // Connects, follows up to max_redirects redirects (a Cookie header only to the same
  // scheme, host and port; never from wss to ws) and completes the opening handshake.
  static std::expected<WsHandshake, WsError> connect(const WsRequest& request, const WsClientSettings& settings,
                                                     const WsRequestObserver& observer = {});

  WsSocket(WsSocket&&) noexcept;
  WsSocket& operator=(WsSocket&&) noexcept;
  // Dropping an open socket closes the connection without a close message.
  ~WsSocket();

  // Always finite.
  void set_read_timeout(std::chrono::milliseconds timeout);
  std::chrono::milliseconds read_timeout() const;

  // The next message: text, binary, ping, pong (each as it arrived, a ping already answered)
  // or the peer's close. A timeout is an Io error of kind TimedOut and leaves the socket
  // usable. After the peer's close has been read, the next read fails with
  // ConnectionClosed; reads after that, and after any other error, fail with AlreadyClosed.
  std::expected<SocketMessage, WsError> read();

  // Sends a text or pong message. A pong answers the oldest ping that the client has
  // already answered by itself, so it puts nothing more on the wire; a pong without such a
  // ping is sent as it is. Any other kind is refused.
  std::expected<void, WsError> send(const SocketMessage& message);

  // Sends a close message without a status code, waits at most close_timeout for the
  // peer's answer, and releases the connection. Errors are ignored.
  void close();

  struct Session;

 private:
  explicit WsSocket(std::unique_ptr<Session> session);

  std::unique_ptr<Session> m_session;
};

struct WsHandshake {
  WsSocket socket;
  WsHandshakeResponse response;
};

}  // namespace kestrune::dxtrade::websocket
