/*
 * Turns Boost error codes from Asio, OpenSSL and Beast into WsError values by testing them in a
 * fixed order. The normal close and an aborted operation come first, then Beast's WebSocket
 * category, Beast's HTTP category and the SSL categories, and last the plain I/O codes that
 * io_kind_of sorts. Each result keeps the code's message text, except the two close cases, which
 * use WsError's fixed texts.
 */
#include "dxtrade/websocket/error_code_mapping.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>
#include <utility>  // before Boost: asio uses std::exchange without including it

namespace kestrune::dxtrade::websocket {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;

// Timeouts from Asio and from Beast both land in TimedOut; any code not listed here becomes Other.
IoKind io_kind_of(const boost::system::error_code& code) {
  if (code == asio::error::timed_out || code == beast::error::timeout) return IoKind::TimedOut;
  if (code == asio::error::would_block || code == asio::error::try_again) return IoKind::WouldBlock;
  if (code == asio::error::connection_reset) return IoKind::ConnectionReset;
  if (code == asio::error::connection_aborted) return IoKind::ConnectionAborted;
  if (code == asio::error::connection_refused) return IoKind::ConnectionRefused;
  // A TLS stream cut off without a proper close counts as an unexpected end, the same as a plain
  // EOF.
  if (code == asio::error::eof || code == asio::ssl::error::stream_truncated) return IoKind::UnexpectedEof;
  if (code == asio::error::broken_pipe) return IoKind::BrokenPipe;
  if (code == asio::error::not_connected) return IoKind::NotConnected;
  if (code == asio::error::host_not_found || code == asio::error::host_not_found_try_again ||
      code == asio::error::no_data)
    return IoKind::HostNotFound;
  return IoKind::Other;
}

}  // namespace

WsError ws_error_of(const boost::system::error_code& code) {
  std::string text = code.message();
  if (code == ws::error::closed) return WsError::connection_closed();
  // Closing the socket cancels pending operations with operation_aborted, so this code reports a
  // socket that is already closed.
  if (code == asio::error::operation_aborted) return WsError::already_closed();
  // Catches every code in Beast's WebSocket category; the closed code is used only to name that
  // category.
  if (code.category() == ws::make_error_code(ws::error::closed).category()) {
    if (code == ws::error::bad_frame_payload || code == ws::error::bad_close_payload)
      return WsError::of_kind(WsErrorKind::Utf8, std::move(text));
    if (code == ws::error::message_too_big || code == ws::error::buffer_overflow)
      return WsError::of_kind(WsErrorKind::Capacity, std::move(text));
    // handshake_failed is an error condition, so it matches every handshake error code that Beast
    // maps to it.
    if (code == ws::condition::handshake_failed) return WsError::of_kind(WsErrorKind::Http, std::move(text));
    return WsError::of_kind(WsErrorKind::Protocol, std::move(text));
  }
  if (code.category() == beast::http::make_error_code(beast::http::error::end_of_stream).category()) {
    if (code == beast::http::error::end_of_stream) return WsError::io(IoKind::UnexpectedEof, std::move(text));
    return WsError::of_kind(WsErrorKind::Http, std::move(text));
  }
  // This check must run before the category test below: stream_truncated belongs to the SSL stream
  // category and would otherwise be reported as Tls.
  if (code == asio::ssl::error::stream_truncated) return WsError::io(IoKind::UnexpectedEof, std::move(text));
  if (code.category() == asio::error::get_ssl_category() || code.category() == asio::ssl::error::get_stream_category())
    return WsError::of_kind(WsErrorKind::Tls, std::move(text));
  return WsError::io(io_kind_of(code), std::move(text));
}

}  // namespace kestrune::dxtrade::websocket
