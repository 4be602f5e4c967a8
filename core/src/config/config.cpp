/*
 * Maps broker types to the names the file uses and supplies the built-in hotkey list.
 */
#include "config/config.h"

namespace kestrune::config {

std::string_view broker_type_name(BrokerType type) {
  switch (type) {
    case BrokerType::Dxtrade:
      return "dxtrade";
    case BrokerType::Ibkr:
      return "ibkr";
  }
  // Not reached for the two enumerators; a value outside them gets the first type's name.
  return "dxtrade";
}

std::vector<HotkeyBinding> default_hotkeys() {
  return {
      {"Shift+!", "limit_buy", 1.0, std::nullopt},
      {"Shift+@", "limit_buy", 2.0, std::nullopt},
      {"Alt+1", "limit_sell", 1.0, 0.05},
      {"Alt+2", "limit_sell", 2.0, 0.05},
      {"Shift+C", "close_half", std::nullopt, std::nullopt},
      {"Shift+X", "close_position", std::nullopt, std::nullopt},
  };
}

}  // namespace kestrune::config
