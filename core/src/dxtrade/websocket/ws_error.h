#pragma once
// The errors of the WebSocket client. Each tells what went wrong by kind, so callers can
// tell a normal close, a closed socket, a timeout and other I/O failures apart, and carries
// the text shown to the user.
#include <string>
#include <string_view>

namespace kestrune::dxtrade::websocket {

enum class WsErrorKind {
  ConnectionClosed,  // the peer closed the connection normally, and that close was reported
  AlreadyClosed,     // the socket was used after it had closed or failed
  Io,                // the transport failed; io_kind() says how
  Tls,               // the TLS layer failed, e.g. an untrusted certificate
  Protocol,          // the peer broke the WebSocket protocol
  Utf8,              // a text message that is not UTF-8
  Capacity,          // a message beyond the client's size limit
  Http,              // the opening handshake was refused or malformed
  Url,               // a URL that cannot be used, e.g. an unsupported scheme
};

enum class IoKind {
  TimedOut,
  WouldBlock,
  ConnectionReset,
  ConnectionAborted,
  ConnectionRefused,
  UnexpectedEof,
  BrokenPipe,
  NotConnected,
  HostNotFound,
  Other,
};

std::string_view kind_name(WsErrorKind kind);
std::string_view io_kind_name(IoKind kind);

class WsError {
 public:
  static WsError connection_closed();
  static WsError already_closed();
  static WsError io(IoKind kind, std::string text);
  static WsError timed_out(std::string text);
  static WsError of_kind(WsErrorKind kind, std::string text);

  WsErrorKind kind() const { return m_kind; }
  // Meaningful for kind Io only.
  IoKind io_kind() const { return m_io_kind; }
  const std::string& text() const { return m_text; }
  // A read or write that ran out of time; the socket is still usable after a read timeout.
  bool is_timeout() const;

  friend bool operator==(const WsError&, const WsError&) = default;

 private:
  WsError(WsErrorKind kind, IoKind io_kind, std::string text)
      : m_kind(kind), m_io_kind(io_kind), m_text(std::move(text)) {}

  WsErrorKind m_kind;
  IoKind m_io_kind;
  std::string m_text;
};

}  // namespace kestrune::dxtrade::websocket
