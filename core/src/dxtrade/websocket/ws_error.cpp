/*
 * Gives the error kinds printable names and builds WsError values through named factories, which
 * fix how kind and I/O kind pair up. Only io and timed_out set an I/O kind; connection_closed,
 * already_closed and of_kind store Other.
 */
#include "dxtrade/websocket/ws_error.h"

namespace kestrune::dxtrade::websocket {

std::string_view kind_name(WsErrorKind kind) {
  switch (kind) {
    case WsErrorKind::ConnectionClosed:
      return "ConnectionClosed";
    case WsErrorKind::AlreadyClosed:
      return "AlreadyClosed";
    case WsErrorKind::Io:
      return "Io";
    case WsErrorKind::Tls:
      return "Tls";
    case WsErrorKind::Protocol:
      return "Protocol";
    case WsErrorKind::Utf8:
      return "Utf8";
    case WsErrorKind::Capacity:
      return "Capacity";
    case WsErrorKind::Http:
      return "Http";
    case WsErrorKind::Url:
      return "Url";
  }
  // Reached only for a value that is none of the enumerators, such as a cast integer; such a value
  // is named Io.
  return "Io";
}

std::string_view io_kind_name(IoKind kind) {
  switch (kind) {
    case IoKind::TimedOut:
      return "TimedOut";
    case IoKind::WouldBlock:
      return "WouldBlock";
    case IoKind::ConnectionReset:
      return "ConnectionReset";
    case IoKind::ConnectionAborted:
      return "ConnectionAborted";
    case IoKind::ConnectionRefused:
      return "ConnectionRefused";
    case IoKind::UnexpectedEof:
      return "UnexpectedEof";
    case IoKind::BrokenPipe:
      return "BrokenPipe";
    case IoKind::NotConnected:
      return "NotConnected";
    case IoKind::HostNotFound:
      return "HostNotFound";
    case IoKind::Other:
      return "Other";
  }
  return "Other";
}

WsError WsError::connection_closed() {
  return {WsErrorKind::ConnectionClosed, IoKind::Other, "Connection closed normally"};
}

WsError WsError::already_closed() {
  return {WsErrorKind::AlreadyClosed, IoKind::Other, "Trying to work with a closed connection"};
}

WsError WsError::io(IoKind kind, std::string text) { return {WsErrorKind::Io, kind, std::move(text)}; }

WsError WsError::timed_out(std::string text) { return io(IoKind::TimedOut, std::move(text)); }

// Passing Io here gives an Io error with I/O kind Other, the same as io(IoKind::Other, text).
WsError WsError::of_kind(WsErrorKind kind, std::string text) { return {kind, IoKind::Other, std::move(text)}; }

// WouldBlock counts as well, so a read that found no data yet is treated like a timeout; no other
// kind is.
bool WsError::is_timeout() const {
  return m_kind == WsErrorKind::Io && (m_io_kind == IoKind::TimedOut || m_io_kind == IoKind::WouldBlock);
}

}  // namespace kestrune::dxtrade::websocket
