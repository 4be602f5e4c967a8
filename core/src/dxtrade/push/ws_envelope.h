#pragma once
// The JSON wrapper of one push message: {"type", "accountId", "body"} or the same three as
// an array.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::dxtrade::push {

struct WsEnvelope {
  std::string type;
  nlohmann::json account_id;  // null when absent
  nlohmann::json body;        // null when absent
};

// One piece of a frame read as an envelope, or nothing when it is not one: not JSON (or
// more than whitespace after the value, or nested deeper than the text reader allows), not
// an object or an array of one to three elements, a type that is not a string, or one of
// the three keys given twice. Other keys are skipped.
std::optional<WsEnvelope> read_ws_envelope(std::string_view piece);

}  // namespace kestrune::dxtrade::push
