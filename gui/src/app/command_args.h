#pragma once
// The decoded arguments of each command, read from the JSON keys in the order the page's
// table gives them. Each `read` stops at the first failure (see ArgumentReader). The
// settings record of save_config is the settings module's own (settings/save_config.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/argument_reader.h"

namespace kestrune::app {

struct NoArgs {
  static NoArgs read(ArgumentReader&) { return {}; }
};

// Not a JSON key: the window whose page made the call.
struct CloseWindowArgs {
  std::string window_label;
  static CloseWindowArgs read(ArgumentReader& in);
};

struct SwitchAccountArgs {
  std::string account_id;
  static SwitchAccountArgs read(ArgumentReader& in);
};

struct SaveThemeArgs {
  std::string theme;
  static SaveThemeArgs read(ArgumentReader& in);
};

struct SearchSymbolArgs {
  std::string query;
  static SearchSymbolArgs read(ArgumentReader& in);
};

struct PlaceOrderArgs {
  std::string symbol;
  std::string side;
  std::string order_type;
  double quantity = 0.0;
  std::optional<double> price;
  std::optional<double> stop_price;
  std::string tif;
  static PlaceOrderArgs read(ArgumentReader& in);
};

struct CancelOrderArgs {
  std::string order_chain_id;
  static CancelOrderArgs read(ArgumentReader& in);
};

struct ClosePositionArgs {
  std::string position_code;
  std::string symbol;
  static ClosePositionArgs read(ArgumentReader& in);
};

struct CloseSymbolPositionArgs {
  std::string symbol;
  double fraction = 0.0;
  std::optional<double> price;
  std::optional<std::string> price_side;
  std::optional<std::string> security_type;
  std::optional<std::int64_t> contract_id{};
  static CloseSymbolPositionArgs read(ArgumentReader& in);
};

struct SubscribeQuotesArgs {
  std::vector<std::string> symbols;
  static SubscribeQuotesArgs read(ArgumentReader& in);
};

struct RequestShortLocateArgs {
  std::string symbol;
  std::int64_t quantity = 0;
  std::string destination;
  static RequestShortLocateArgs read(ArgumentReader& in);
};

// accept_short_locate and decline_short_locate.
struct LocateIdArgs {
  std::string locate_id;
  static LocateIdArgs read(ArgumentReader& in);
};

}  // namespace kestrune::app
