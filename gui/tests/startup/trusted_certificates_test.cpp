// SSL_CERT_FILE reaches both the HTTPS requests and the push socket of a dxTrade connect;
// without it both keep the system's certificates.
#include "startup/trusted_certificates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "scoped_env.h"

namespace kestrune::startup {
namespace {

TEST(TrustedCertificates, SslCertFileIsTrustedByRequestsAndPushSocketAlike) {
  struct Case {
    std::optional<std::string> ssl_cert_file;
    std::string ca_file;
  };
  const Case cases[] = {
      {"/etc/test-ca/ca.pem", "/etc/test-ca/ca.pem"},
      {std::nullopt, ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ssl_cert_file.value_or("(unset)"));
    const config::ScopedEnv variable("SSL_CERT_FILE", c.ssl_cert_file);
    const auto settings = dxtrade_settings_from_environment();
    EXPECT_EQ(settings.http.ca_file, c.ca_file);
    EXPECT_EQ(settings.push.client.ca_file, c.ca_file);
  }
}

}  // namespace
}  // namespace kestrune::startup
