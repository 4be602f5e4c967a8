// Handshake requests before any I/O: the URL's parts, what a request refuses, and how a
// redirect's location and headers are worked out.
#include "dxtrade/websocket/ws_request.h"

#include <gtest/gtest.h>

namespace kestrune::dxtrade::websocket {
namespace {

TEST(WsUrl, PartsOfAUrl) {
  // One URL and the parts WsUrl must report for it.
  struct Case {
    const char* url;
    const char* host;
    const char* authority;
    std::uint16_t port;
    const char* target;
    bool tls;
  };
  // The port comes from the scheme when absent (443 for wss) and appears in authority only when
  // written. The scheme is matched regardless of case. An empty path becomes "/". The fragment is
  // dropped from the target, but the query is kept. An IPv6 host loses its brackets in host() and
  // keeps them in authority().
  const Case cases[] = {
      {"wss://trade.example.com/client/connector?a=1", "trade.example.com", "trade.example.com", 443,
       "/client/connector?a=1", true},
      {"ws://127.0.0.1:8080", "127.0.0.1", "127.0.0.1:8080", 8080, "/", false},
      {"WS://Host.Example:81?x=1#frag", "Host.Example", "Host.Example:81", 81, "/?x=1", false},
      {"wss://[::1]:9443/p", "::1", "[::1]:9443", 9443, "/p", true},
      {"wss://[::1]/p", "::1", "[::1]", 443, "/p", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto url = WsUrl::parse(c.url);
    ASSERT_TRUE(url) << url.error();
    // text() returns the input as given, even with an uppercase scheme and a fragment.
    EXPECT_EQ(url->text(), c.url);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->authority(), c.authority);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->target(), c.target);
    EXPECT_EQ(url->uses_tls(), c.tls);
  }
}

TEST(WsUrl, TextThatIsNoUrl) {
  // In order, these are refused: no scheme, empty host, port 0, a port above 65535, a non-digit
  // port, an empty port, an unclosed IPv6 bracket, user info, a space in the host, a byte outside
  // ASCII in the path, and an empty scheme.
  for (const char* text :
       {"example.com/client/connector", "wss://", "wss://host:0/", "wss://host:65536/", "wss://host:12ab/",
        "wss://host:/", "wss://[::1/", "wss://user@host/", "wss://ho st/", "wss://host/\xC3\xA9", "://host/"}) {
    EXPECT_FALSE(WsUrl::parse(text)) << text;
  }
  // A scheme the client does not speak still parses; connecting refuses it.
  const auto ftp = WsUrl::parse("ftp://host/file");
  ASSERT_TRUE(ftp);
  EXPECT_FALSE(ftp->is_supported());
}

TEST(WsUrl, RedirectLocationsResolveAgainstTheUrlRedirected) {
  const auto base = WsUrl::parse("wss://a.example:8443/client/connector?q=1");
  ASSERT_TRUE(base);
  // http and https locations map to ws and wss. A scheme-relative location keeps the base's
  // scheme. An absolute path keeps the base's authority and port. A query alone keeps the base
  // path. A relative path replaces the last segment, so "connector" becomes "sibling".
  const std::pair<const char*, const char*> cases[] = {
      {"https://b.example/x?y", "wss://b.example/x?y"},
      {"http://b.example:81/x", "ws://b.example:81/x"},
      {"wss://c.example/z", "wss://c.example/z"},
      {"//d.example/w", "wss://d.example/w"},
      {"/other/connector?q=2", "wss://a.example:8443/other/connector?q=2"},
      {"?q=3", "wss://a.example:8443/client/connector?q=3"},
      {"sibling?q=4", "wss://a.example:8443/client/sibling?q=4"},
  };
  for (const auto& [location, expected] : cases) {
    const auto resolved = resolve_location(*base, location);
    ASSERT_TRUE(resolved) << location << ": " << resolved.error();
    EXPECT_EQ(resolved->text(), expected) << location;
  }
  EXPECT_FALSE(resolve_location(*base, "https://bad host/"));
}

TEST(WsRequest, RefusesWhatAHeaderMayNotHold) {
  // A tab inside a value is accepted, while the CR, LF, NUL and DEL values below are refused.
  const HeaderList good = {{"Host", "h"}, {"Cookie", "a=1; b=2"}, {"X-Tab", "a\tb"}};
  EXPECT_TRUE(WsRequest::build("wss://h/", good));

  // Each refused header comes with its exact error. The error names the header but never its
  // value, which the loop checks by searching for "a=1".
  const std::pair<HttpHeader, const char*> refused[] = {
      {{"Cookie", "a=1\r\nX-Evil: 1"}, "invalid value for header Cookie"},
      {{"Cookie", std::string("a=1\0b", 5)}, "invalid value for header Cookie"},
      {{"Origin", "a\x7F"}, "invalid value for header Origin"},
      {{"Bad Name", "v"}, "invalid header name"},
      {{"", "v"}, "invalid header name"},
  };
  for (const auto& [header, error] : refused) {
    const auto request = WsRequest::build("wss://h/", {header});
    ASSERT_FALSE(request) << header.name;
    EXPECT_EQ(request.error(), error);
    EXPECT_EQ(request.error().find("a=1"), std::string::npos) << "a refusal never repeats the value";
  }
  // A URL failure comes back from build prefixed with "invalid URL:".
  EXPECT_EQ(WsRequest::build("h/client/connector", good).error(), "invalid URL: the URL has no scheme");
}

TEST(WsRequest, ARedirectRecomputesHostAndKeepsTheCookieOnlyForTheSameOrigin) {
  const HeaderList headers = {{"Host", "a.example"}, {"Cookie", "s=1"}, {"Origin", "https://a.example"}};
  const auto request = WsRequest::build("wss://a.example/c", headers);
  ASSERT_TRUE(request);

  struct Case {
    const char* target;
    HeaderList expected;
  };
  // Host is recomputed from the target's authority, keeping its case and written port. Cookie
  // survives only for the same scheme, host compared regardless of case, and effective port, so an
  // explicit :443 on wss counts as the same. A different port, host or scheme drops it. Origin is
  // kept as given in every case.
  const Case cases[] = {
      {"wss://a.example/d", {{"Host", "a.example"}, {"Cookie", "s=1"}, {"Origin", "https://a.example"}}},
      {"wss://A.EXAMPLE:443/d", {{"Host", "A.EXAMPLE:443"}, {"Cookie", "s=1"}, {"Origin", "https://a.example"}}},
      {"wss://a.example:8443/d", {{"Host", "a.example:8443"}, {"Origin", "https://a.example"}}},
      {"wss://b.example/d", {{"Host", "b.example"}, {"Origin", "https://a.example"}}},
      {"ws://a.example/d", {{"Host", "a.example"}, {"Origin", "https://a.example"}}},
  };
  for (const auto& [target, expected] : cases) {
    // The headers are compared as a whole list, so their order Host, Cookie, Origin is fixed too.
    // Every target here parses, which the unchecked dereference relies on.
    EXPECT_EQ(redirected(*request, *WsUrl::parse(target)).headers, expected) << target;
  }
}

}  // namespace
}  // namespace kestrune::dxtrade::websocket
