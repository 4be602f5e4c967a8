#include "startup/trusted_certificates.h"

#include <cstdlib>

namespace kestrune::startup {

dxtrade::connect::DxTradeConnectSettings dxtrade_settings_from_environment() {
  dxtrade::connect::DxTradeConnectSettings settings;
  if (const char* ca_file = std::getenv("SSL_CERT_FILE"); ca_file != nullptr && *ca_file != '\0') {
    settings.http.ca_file = ca_file;
    settings.push.client.ca_file = ca_file;
  }
  return settings;
}

}  // namespace kestrune::startup
