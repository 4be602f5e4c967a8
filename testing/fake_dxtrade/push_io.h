#pragma once
// The server side of an upgraded push connection: plays the connection's script on the
// stream and records the client's frames, on the server's own io_context.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <utility>  // before Boost: asio uses std::exchange without including it

#include "fake_dxtrade/push_connection.h"

namespace kestrune::fake_dxtrade {

// The Sec-WebSocket-Accept value that answers a Sec-WebSocket-Key.
std::string websocket_accept(std::string_view key);

// `buffer` holds whatever the client sent after its upgrade request.
void start_push_session(boost::beast::tcp_stream stream, boost::beast::flat_buffer buffer,
                        std::shared_ptr<FakePushConnection> connection);
void start_push_session(boost::beast::ssl_stream<boost::beast::tcp_stream> stream, boost::beast::flat_buffer buffer,
                        std::shared_ptr<FakePushConnection> connection);

}  // namespace kestrune::fake_dxtrade
