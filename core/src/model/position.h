#pragma once
// One position of an account and the broker's key of it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/contract.h"
#include "model/read_context.h"
#include "model/read_error.h"
#include "text/json_writer.h"

namespace kestrune::model {

struct PositionKey {
  std::optional<std::string> instrument_id;
  std::optional<std::string> position_code;

  // Null is absent.
  static ReadResult<std::optional<PositionKey>> deserialize(const nlohmann::json& value);
  static ReadResult<std::optional<PositionKey>> read(const nlohmann::json& value, ReadContext& context);
  static ReadResult<std::optional<PositionKey>> read(DocValue& value, ReadContext& context);

  friend bool operator==(const PositionKey&, const PositionKey&) = default;
};

struct Position {
  std::optional<std::string> uid;
  std::optional<std::string> account_id;
  std::optional<PositionKey> position_key;
  // Negative for a short position.
  std::optional<double> quantity;
  std::optional<double> cost;
  std::optional<double> cost_basis;
  std::optional<double> open_cost;
  std::optional<double> margin_rate;
  std::optional<std::int64_t> time;
  std::optional<std::int64_t> modified_time;
  std::optional<std::string> user_login;
  // Kept as received.
  std::optional<nlohmann::json> take_profit;
  std::optional<nlohmann::json> stop_loss;
  std::optional<std::string> symbol;
  // Set by a broker that lists several kinds of contract under one symbol; never read from
  // a broker's JSON, and written only when set.
  std::optional<Contract> contract;

  // An object or an array of the fields; null is an error like any other non-record value.
  static ReadResult<Position> deserialize(const nlohmann::json& value);
  static ReadResult<Position> read(const nlohmann::json& value, ReadContext& context);
  static ReadResult<Position> read(DocValue& value, ReadContext& context);

  friend bool operator==(const Position&, const Position&) = default;
};

void write_json(text::JsonWriter& out, const PositionKey& key);
void write_json(text::JsonWriter& out, const Position& position);

void append_debug(std::string& out, const PositionKey& key);
void append_debug(std::string& out, const Position& position);

}  // namespace kestrune::model
