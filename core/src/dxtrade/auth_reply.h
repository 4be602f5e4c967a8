#pragma once
// How the session operations of the login sequence treat a reply.
#include "broker/error.h"
#include "dxtrade/cookie_jar.h"
#include "dxtrade/wire_log/http_lines.h"

namespace kestrune::dxtrade::auth {

// "HTTP {status} from {url}: {body}" for a reply with an error status.
broker::BrokerError http_error(const ReceivedHttpResponse& response);

// A transport failure or an error status fails (without an rx line or a cookie merge);
// any other reply has its "[wire/http-rx]" line written and its cookies merged.
broker::Result<LoggedHttpReply> accept_reply(broker::Result<ReceivedHttpResponse> response, CookieMap& cookies);

}  // namespace kestrune::dxtrade::auth
