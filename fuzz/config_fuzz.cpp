// Feeds arbitrary text to the configuration reader and checks what holds for every input:
// nothing crashes, and a configuration that reads is written as text that reads back as
// the same configuration (less the login, which is never written) and writes the same
// text again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/config_reader.h"
#include "config/config_writer.h"

namespace {

using namespace kestrune::config;

void check(bool holds) {
  if (!holds) std::abort();
}

// A NaN never compares equal; for such a configuration only the text is compared.
bool holds_nan(const Config& config) {
  for (const HotkeyBinding& binding : config.hotkeys) {
    if (binding.quantity && std::isnan(*binding.quantity)) return true;
    if (binding.price_offset && std::isnan(*binding.price_offset)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto config = parse_config(input);
  if (!config) return 0;
  config->broker.username.reset();
  config->broker.password.reset();

  // Whatever reads can be written: a refresh_ms read from TOML is never beyond its range.
  const auto written = config_toml_text(*config);
  check(written.has_value());
  const auto read_back = parse_config(*written);
  check(read_back.has_value());
  check(holds_nan(*config) || *read_back == *config);
  check(config_toml_text(*read_back) == written);
  return 0;
}
