#pragma once
// The fake dxTrade platform over TLS on 127.0.0.1, with a certificate made for the run and
// its authority trusted through a file.
#include <string>

#include "fake_dxtrade/fake_dxtrade.h"
#include "test_tls/certificate_authority.h"

namespace kestrune::bench {

inline fake_dxtrade::FakeDxTradeOptions tls_options(const test_tls::CertificateAuthority& authority) {
  const auto certificate = authority.issue_server_certificate();
  fake_dxtrade::FakeDxTradeOptions options;
  options.tls = fake_dxtrade::FakeTls{certificate.certificate_pem, certificate.private_key_pem};
  return options;
}

struct TlsPlatform {
  test_tls::CertificateAuthority authority;
  fake_dxtrade::FakeDxTrade fake{tls_options(authority)};
  test_tls::TemporaryFile trusted{authority.certificate_pem()};

  std::string ca_file() const { return trusted.path().string(); }
};

}  // namespace kestrune::bench
