#pragma once
// The user's settings as the rest of the system passes them around. Default-constructed
// records hold the defaults that a missing key takes in the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::config {

enum class BrokerType { Dxtrade, Ibkr };

// "dxtrade" or "ibkr", the names the file and the page use.
std::string_view broker_type_name(BrokerType type);

struct BrokerConfig {
  BrokerType broker_type = BrokerType::Dxtrade;
  std::string base_url;
  std::optional<std::string> gateway_address;
  std::optional<std::int32_t> client_id;
  // A login found in the file, kept only until start-up moves it to the credential store;
  // never written back.
  std::optional<std::string> username;
  std::optional<std::string> password;

  friend bool operator==(const BrokerConfig&, const BrokerConfig&) = default;
};

struct AccountConfig {
  std::optional<std::string> id;
  bool allow_live = false;

  friend bool operator==(const AccountConfig&, const AccountConfig&) = default;
};

struct TuiConfig {
  std::uint64_t refresh_ms = 100;
  std::optional<std::string> debug_log;

  friend bool operator==(const TuiConfig&, const TuiConfig&) = default;
};

struct HotkeyBinding {
  std::string key;
  std::string action;
  std::optional<double> quantity;
  std::optional<double> price_offset;

  friend bool operator==(const HotkeyBinding&, const HotkeyBinding&) = default;
};

// The six trading hotkeys a configuration without a `hotkeys` key gets.
std::vector<HotkeyBinding> default_hotkeys();

struct Config {
  BrokerConfig broker;
  AccountConfig account;
  TuiConfig tui;
  std::vector<HotkeyBinding> hotkeys = default_hotkeys();
  std::optional<std::string> theme;

  friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace kestrune::config
