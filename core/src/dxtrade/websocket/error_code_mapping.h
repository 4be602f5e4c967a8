#pragma once
// Asio, OpenSSL and Beast error codes as the client's errors.
#include <boost/system/error_code.hpp>

#include "dxtrade/websocket/ws_error.h"

namespace kestrune::dxtrade::websocket {

WsError ws_error_of(const boost::system::error_code& code);

}  // namespace kestrune::dxtrade::websocket
