/*
 * Serves the app scheme. WebKit calls serve for each request, answer_for picks the asset and
 * status, and finish turns the answer into a WebKit response with its headers. The AssetServer
 * handed to WebKit at registration holds the table and the configured policy for every request,
 * and the destroy function given with it deletes it.
 */
#include "shell/asset_scheme.h"

#include <optional>

#include "shell/app_origin.h"
#include "shell/content_security_policy.h"

namespace kestrune::shell {
namespace {

struct AssetServer {
  const AssetTable& assets;
  std::string policy;
};

struct Answer {
  int status;
  const char* reason;
  std::string content_type;
  std::string body;
  std::optional<std::string> policy;
};

void finish(WebKitURISchemeRequest* request, Answer answer) {
  const auto size = static_cast<gint64>(answer.body.size());
  // The body moves to the heap so that the GBytes can own it. Its size was read before the move,
  // and the free function deletes the string when the bytes are released.
  auto* body = new std::string(std::move(answer.body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), answer.reason);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  // The type also as a header, so the page's own requests see it as from any server.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  if (answer.policy) soup_message_headers_append(headers, "Content-Security-Policy", answer.policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

Answer answer_for(const AssetServer& server, WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const Asset* asset = (uri != nullptr && path != nullptr && is_app_page(uri)) ? server.assets.find(path) : nullptr;
  if (asset == nullptr) return {404, "Not Found", "text/plain", "Not found", std::nullopt};
  auto bytes = served_bytes(*asset);
  // A stored stream that does not decompress to exactly its recorded size is answered 500 and is
  // never served in part.
  if (!bytes) return {500, "Internal Server Error", "text/plain", "Damaged asset", std::nullopt};
  std::optional<std::string> policy;
  // Only HTML pages carry a policy header; scripts and styles go out without one.
  if (is_html_page(*asset)) policy = page_policy(server.policy, server.assets, *asset);
  return {200, "OK", std::string(asset->content_type), std::move(*bytes), std::move(policy)};
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  finish(request, answer_for(*static_cast<const AssetServer*>(data), request));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets, std::string policy) {
  const std::string scheme(app_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, new AssetServer{assets, std::move(policy)},
                                         [](gpointer server) { delete static_cast<AssetServer*>(server); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kestrune::shell
