/*
 * Reads and writes the ConfigPayload JSON object. Reading checks for an object, then hands the
 * value to the shared record reader with a constant table that binds each key to a member and a
 * value reader. Writing emits the same nine keys by hand, in the table's order. A key added to the
 * struct needs an entry in both the table and write_json, or it is read but never written, or
 * written but never read.
 */
#include "settings/config_payload.h"

#include <nlohmann/json.hpp>

#include "model/record_reader.h"
#include "model/value_rules.h"

namespace kestrune::settings {
namespace {

using model::field;
using model::Need;
using model::optional_of;
using model::read_bool;
using model::read_i32;
using model::read_text;

// The five keys marked Need::Required must be in the object; the other four may be left out.
// optional_of lets client_id and theme hold no value.
constexpr model::Field<ConfigPayload> config_payload_fields[] = {
    field<&ConfigPayload::broker_type, read_text>("broker_type"),
    field<&ConfigPayload::base_url, read_text>("base_url", Need::Required),
    field<&ConfigPayload::username, read_text>("username", Need::Required),
    field<&ConfigPayload::password, read_text>("password", Need::Required),
    field<&ConfigPayload::gateway_address, read_text>("gateway_address"),
    field<&ConfigPayload::client_id, optional_of<read_i32>>("client_id"),
    field<&ConfigPayload::account_id, read_text>("account_id", Need::Required),
    field<&ConfigPayload::allow_live, read_bool>("allow_live", Need::Required),
    field<&ConfigPayload::theme, optional_of<read_text>>("theme"),
};
constexpr model::RecordTable<ConfigPayload> config_payload_table{"ConfigPayload", config_payload_fields};

}  // namespace

model::ReadResult<ConfigPayload> ConfigPayload::read(const nlohmann::json& value, model::ReadContext& context) {
  // The page sends an object; the array form that wire records also accept is no form of
  // these settings.
  if (!value.is_object()) return std::unexpected(model::invalid_type(value, "struct ConfigPayload"));
  // Past the object check, the table governs each key: which keys are needed, and which reader
  // parses each value, read_i32 limiting client_id to 32 bits.
  return model::read_record(value, context, config_payload_table);
}

// Every key the table requires is written, so the output always carries what read demands.
void write_json(text::JsonWriter& out, const ConfigPayload& payload) {
  out.begin_object();
  out.key("broker_type").string(payload.broker_type);
  out.key("base_url").string(payload.base_url);
  out.key("username").string(payload.username);
  out.key("password").string(payload.password);
  out.key("gateway_address").string(payload.gateway_address);
  out.key("client_id").integer(payload.client_id);
  out.key("account_id").string(payload.account_id);
  out.key("allow_live").boolean(payload.allow_live);
  out.key("theme").string(payload.theme);
  out.end_object();
}

}  // namespace kestrune::settings
