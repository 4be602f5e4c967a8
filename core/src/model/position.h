#pragma once
// One position of an account and the broker's key of it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kestrune::model {

struct PositionKey {
  std::optional<std::string> instrument_id;
  std::optional<std::string> position_code;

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

  friend bool operator==(const Position&, const Position&) = default;
};

}  // namespace kestrune::model
