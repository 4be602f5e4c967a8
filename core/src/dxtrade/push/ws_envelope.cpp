/*
 * Reads one piece of frame text as a WsEnvelope. It accepts either an object keyed by type,
 * accountId and body, or an array holding them by position. The text is parsed once together with
 * source positions, so repeated envelope keys, which the tree hides, can still be refused. The
 * members are then moved out of the parsed tree.
 */
#include "dxtrade/push/ws_envelope.h"

#include <algorithm>
#include <array>
#include <utility>

#include "model/text_reader.h"

namespace kestrune::dxtrade::push {

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 3> envelope_keys = {"type", "accountId", "body"};

// The parsed tree keeps only the last of a repeated key; the text positions still list each.
bool has_repeated_envelope_key(const json& object, const model::SourcePositions& positions) {
  // Without a position record for the object no repeat can be seen, so the object passes this
  // check.
  const auto* members = positions.members(object);
  if (!members) return false;
  return std::ranges::any_of(envelope_keys, [members](std::string_view key) {
    // Only the three envelope keys are counted; any other key may repeat.
    return std::ranges::count(*members, key, &model::SourcePositions::Member::key) > 1;
  });
}

json take_member(json::object_t& object, const char* key) {
  const auto found = object.find(key);
  // An absent member becomes JSON null, which is how WsEnvelope marks absence.
  return found == object.end() ? json() : std::move(found->second);
}

std::optional<WsEnvelope> envelope_from_object(json::object_t& object) {
  const auto type = object.find("type");
  // A missing or non-string type refuses the whole object, even when body is present.
  if (type == object.end() || !type->second.is_string()) return std::nullopt;
  WsEnvelope envelope{std::move(type->second.get_ref<std::string&>()), json(), json()};
  envelope.account_id = take_member(object, "accountId");
  envelope.body = take_member(object, "body");
  return envelope;
}

std::optional<WsEnvelope> envelope_from_array(json::array_t& array) {
  // Index 0 is the type, 1 the account id and 2 the body; a one-element array leaves both of the
  // others null.
  if (array.empty() || array.size() > 3 || !array[0].is_string()) return std::nullopt;
  WsEnvelope envelope{std::move(array[0].get_ref<std::string&>()), json(), json()};
  if (array.size() > 1) envelope.account_id = std::move(array[1]);
  if (array.size() > 2) envelope.body = std::move(array[2]);
  return envelope;
}

}  // namespace

std::optional<WsEnvelope> read_ws_envelope(std::string_view piece) {
  auto parsed = model::parse_json_text(piece);
  if (!parsed) return std::nullopt;
  json& value = parsed->value;
  if (value.is_object()) {
    if (has_repeated_envelope_key(value, parsed->positions)) return std::nullopt;
    return envelope_from_object(value.get_ref<json::object_t&>());
  }
  if (value.is_array()) return envelope_from_array(value.get_ref<json::array_t&>());
  return std::nullopt;
}

}  // namespace kestrune::dxtrade::push
