/*
 * Sends one HTTP request through libcurl on a handle leased from the pool. It refuses unsafe
 * header values, builds curl's header list, sets the options for timeouts, redirects, TLS checks
 * and body collection, and runs the request. It then gathers the status, final URL, reply headers
 * and body. The buffers that curl points at are declared before the lease, so they outlive the
 * reset that happens when the lease ends. The kept body is bounded by `http_body_limit`, and a
 * larger reply is marked incomplete.
 */
#include "dxtrade/http_agent.h"

#include <curl/curl.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "dxtrade/curl_handle_pool.h"

namespace kestrune::dxtrade {
namespace {

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderLines = std::unique_ptr<curl_slist, SlistFree>;

std::optional<std::string> refused_header(const HeaderList& headers) {
  for (const auto& header : headers) {
    // The view is given a length of 3 so that NUL is among the searched characters; a CR or LF
    // could end the header line early.
    if (header.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return "refused to send header " + header.name + ": its value holds a line break or NUL";
    }
  }
  return std::nullopt;
}

broker::Result<HeaderLines> curl_header_lines(const HeaderList& headers) {
  std::vector<std::string> texts;
  for (const auto& header : headers) {
    // curl drops a header written "Name:"; "Name;" sends it with an empty value.
    texts.push_back(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  texts.emplace_back("Expect:");  // no "100-continue" round trip before larger bodies
  HeaderLines lines;
  for (const auto& text : texts) {
    // `curl_slist_append` returns the list's head, which is the new node on the first call and the
    // same head afterwards; on failure `lines` frees whatever was already built.
    curl_slist* head = curl_slist_append(lines.get(), text.c_str());
    if (head == nullptr) return std::unexpected(broker::BrokerError::http("out of memory building request headers"));
    // Only the first append hands ownership to `lines`, since later appends return the head it
    // already holds.
    if (!lines) lines.reset(head);
  }
  return lines;
}

struct BodySink {
  std::string bytes;
  // Once this is false it stays false for the rest of the transfer.
  bool complete = true;
};

// Keeps reading past the limit so the reply still arrives whole, but keeps nothing of an
// oversized body.
std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<BodySink*>(user);
  const std::size_t length = size * count;
  // If the limit is N and N-10 bytes are already kept, a 20-byte chunk clears them and every later
  // chunk is skipped. Returning the full length lets curl finish the transfer, because a shorter
  // count would abort it.
  if (sink.complete && sink.bytes.size() + length <= http_body_limit) {
    sink.bytes.append(data, length);
  } else {
    sink.complete = false;
    sink.bytes.clear();
  }
  return length;
}

HeaderList reply_header_lines(CURL* handle) {
  HeaderList lines;
  curl_header* previous = nullptr;
  // Index -1 asks for the last request, which is the reply after any redirects; only plain headers
  // are listed, in the order they arrived.
  while (curl_header* header = curl_easy_nextheader(handle, CURLH_HEADER, -1, previous)) {
    lines.push_back({header->name, header->value});
    previous = header;
  }
  return lines;
}

std::string failure_text(CURLcode code, const char* detail, std::string_view url) {
  std::string text = curl_easy_strerror(code);
  // The buffer is zero-initialised, so it is empty when curl wrote no detail.
  if (detail[0] != '\0') {
    text += ": ";
    text += detail;
  }
  text += " (";
  text += url;
  text += ')';
  return text;
}

}  // namespace

HttpAgent::HttpAgent(std::unique_ptr<CurlHandlePool> handles, HttpAgentSettings settings)
    : m_handles(std::move(handles)), m_settings(std::move(settings)) {}

HttpAgent::~HttpAgent() = default;

broker::Result<std::shared_ptr<HttpAgent>> HttpAgent::create(HttpAgentSettings settings) {
  auto handles = CurlHandlePool::create();
  if (!handles) return std::unexpected(handles.error());
  return std::shared_ptr<HttpAgent>(new HttpAgent(std::move(*handles), std::move(settings)));
}

broker::Result<ReceivedHttpResponse> HttpAgent::send(HttpMethod method, std::string_view url, const HeaderList& headers,
                                                     std::string_view body) {
  // A refused header stops the request before any handle is taken, so nothing is logged or sent.
  if (auto refusal = refused_header(headers)) return std::unexpected(broker::BrokerError::http(*refusal));
  auto header_lines = curl_header_lines(headers);
  if (!header_lines) return std::unexpected(header_lines.error());
  const std::string url_text(url);
  const bool with_body = sends_body(method);
  char error_detail[CURL_ERROR_SIZE] = {};
  BodySink sink;
  // Declared after the buffers it points at: the lease resets the handle before they go.
  const auto lease = m_handles->take();
  if (!lease) return std::unexpected(lease.error());

  // A body is logged only for a method that sends one and only when it is not empty.
  log_http_tx(method_name(method), url, headers,
              with_body && !body.empty() ? std::optional<std::string_view>(body) : std::nullopt);
  CURL* handle = lease->get();
  const bool https = ascii_lower(url.substr(0, 8)) == "https://";
  curl_easy_setopt(handle, CURLOPT_URL, url_text.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_detail);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, browser_user_agent.data());  // a literal, so NUL-terminated
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_lines->get());
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(m_settings.request_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_settings.connect_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, m_settings.max_redirects);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never leaves http(s), and never steps down from https to http.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  // Our Accept-Encoding header goes on the wire as written; this makes curl decode the reply.
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // When no CA file is set, curl keeps its default certificate store.
  if (!m_settings.ca_file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, m_settings.ca_file.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  switch (method) {
    case HttpMethod::Get:
      curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::Delete:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
    case HttpMethod::Put:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
      // PUT only changes the verb; it shares POST's body setup below.
      [[fallthrough]];
    case HttpMethod::Post:
      // The size is given explicitly, so curl does not look for a NUL in `body`, which is a
      // `string_view` and need not end in one; `body` lives until `curl_easy_perform` returns.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
      break;
  }

  const CURLcode code = curl_easy_perform(handle);
  // On failure the lease still ends here and resets the handle before the buffers go.
  if (code != CURLE_OK) return std::unexpected(broker::BrokerError::http(failure_text(code, error_detail, url)));

  ReceivedHttpResponse response;
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // The status is clamped into the `uint16_t` range, and it stays 0 when curl recorded no reply
  // code.
  response.status = static_cast<std::uint16_t>(std::clamp(status, 0L, 65535L));
  char* effective_url = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective_url);
  // This is the URL after any redirects, or the requested URL when curl gives none.
  response.url = effective_url != nullptr ? effective_url : url_text;
  response.header_lines = reply_header_lines(handle);
  // For an oversized reply the body is empty and `body_complete` is false.
  response.body = std::move(sink.bytes);
  response.body_complete = sink.complete;
  return response;
}

}  // namespace kestrune::dxtrade
