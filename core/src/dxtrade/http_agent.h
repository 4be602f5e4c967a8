#pragma once
// The session's HTTP client, presenting a desktop browser. Requests from several threads run
// side by side, each on a handle of its own, and connections stay alive from one request to
// the next (see curl_handle_pool.h).
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "broker/error.h"
#include "dxtrade/http_method.h"
#include "dxtrade/wire_log/http_header.h"
#include "dxtrade/wire_log/http_lines.h"

namespace kestrune::dxtrade {

class CurlHandlePool;

inline constexpr std::string_view browser_user_agent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/133.0.0.0 Safari/537.36";

struct HttpAgentSettings {
  // The whole request: connecting, redirects, sending and reading the reply.
  std::chrono::milliseconds request_timeout{30'000};
  std::chrono::milliseconds connect_timeout{30'000};
  long max_redirects = 5;
  // Certificates to trust instead of the system's; empty for the system's. Peer and host
  // name are always verified.
  std::string ca_file;
};

class HttpAgent {
 public:
  static broker::Result<std::shared_ptr<HttpAgent>> create(HttpAgentSettings settings);
  ~HttpAgent();

  // Writes the request's "[wire/http-tx]" line, sends it with exactly these headers (after
  // the client's own Host and User-Agent) and returns the reply of any status. A request
  // that gets no reply, or is refused before sending (a header value holding CR, LF or NUL),
  // is an Http error with the failure's text.
  broker::Result<ReceivedHttpResponse> send(HttpMethod method, std::string_view url, const HeaderList& headers,
                                            std::string_view body);

 private:
  HttpAgent(std::unique_ptr<CurlHandlePool> handles, HttpAgentSettings settings);

  const std::unique_ptr<CurlHandlePool> m_handles;
  const HttpAgentSettings m_settings;
};

}  // namespace kestrune::dxtrade
