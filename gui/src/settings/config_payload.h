#pragma once
// The settings as the page's configuration dialog sees them: the reply of get_config and
// the argument of save_config. The login travels with them, although the settings held in
// memory never carry it.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "model/read_context.h"
#include "model/read_error.h"
#include "text/json_writer.h"

namespace kestrune::settings {

// The broker type of a payload that names none.
inline constexpr std::string_view default_broker_type = "dxtrade";

struct ConfigPayload {
  // "ibkr" selects IBKR; any other text selects dxTrade.
  std::string broker_type{default_broker_type};
  std::string base_url;
  std::string username;
  std::string password;
  // Empty: none.
  std::string gateway_address;
  std::optional<std::int32_t> client_id;
  // Empty: none.
  std::string account_id;
  bool allow_live = false;
  // Written for the page; a received theme is read but never used.
  std::optional<std::string> theme;

  // An object of the nine keys in any order, others ignored. `base_url`, `username`,
  // `password`, `account_id` and `allow_live` are required; a key given twice (seen only
  // when reading from text), a wrong kind (null for a text included) or a `client_id`
  // outside the signed 32-bit range is refused. Anything but an object is refused as
  // "expected struct ConfigPayload".
  static model::ReadResult<ConfigPayload> read(const nlohmann::json& value, model::ReadContext& context);

  friend bool operator==(const ConfigPayload&, const ConfigPayload&) = default;
};

// All nine keys, in the order of the fields above.
void write_json(text::JsonWriter& out, const ConfigPayload& payload);

}  // namespace kestrune::settings
