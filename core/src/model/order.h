#pragma once
// One order as either broker reports it, and one leg of it. Every field is optional; the
// declared order is the order of the array form, the JSON text and the debug text.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/contract.h"
#include "model/read_context.h"
#include "model/read_error.h"
#include "text/json_writer.h"

namespace kestrune::model {

struct OrderLeg {
  std::optional<std::string> instrument;
  std::optional<std::string> position_effect;
  std::optional<double> price;
  std::optional<double> leg_ratio;
  std::optional<double> quantity;
  std::optional<double> filled_quantity;
  std::optional<double> remaining_quantity;
  std::optional<double> average_price;

  friend bool operator==(const OrderLeg&, const OrderLeg&) = default;
};

struct Order {
  std::optional<std::string> account;
  std::optional<std::string> order_id;
  std::optional<std::string> order_code;
  std::optional<std::int64_t> version;
  std::optional<std::string> client_order_id;
  std::optional<std::string> action_code;
  std::optional<std::int64_t> leg_count;
  std::optional<std::string> order_type;
  std::optional<std::string> instrument;
  std::optional<std::string> status;
  std::optional<bool> final_status;
  std::optional<std::string> side;
  std::optional<std::string> tif;
  std::optional<std::vector<OrderLeg>> legs;
  std::optional<std::string> issue_time;
  std::optional<std::string> transaction_time;
  std::optional<std::string> order_chain_id;
  std::optional<double> quantity;
  std::optional<double> limit_price;
  std::optional<double> average_price;
  std::optional<double> filled_quantity;
  std::optional<double> remaining_quantity;
  std::optional<std::string> reject_reason;
  std::optional<std::string> time_in_force;
  // Read only so that the push decoding can complete the fields above; never written.
  std::optional<nlohmann::json> instruments;
  std::optional<std::int64_t> created_time;
  std::optional<std::int64_t> modified_time;
  std::optional<std::int64_t> last_fill_time;
  // Set by a broker that lists several kinds of contract under one symbol; never read from
  // a broker's JSON, and written only when set.
  std::optional<Contract> contract;

  // An object or an array of the fields. `read` is the same as a rule for tables and
  // lists: list_of<Order::read> reads a list of orders, which one bad order fails.
  static ReadResult<Order> deserialize(const nlohmann::json& value);
  static ReadResult<Order> read(const nlohmann::json& value, ReadContext& context);
  static ReadResult<Order> read(DocValue& value, ReadContext& context);

  friend bool operator==(const Order&, const Order&) = default;
};

// Null is absent; otherwise an array of legs.
ReadResult<std::optional<std::vector<OrderLeg>>> read_order_legs(const nlohmann::json& value);
ReadResult<std::optional<std::vector<OrderLeg>>> read_order_legs(const nlohmann::json& value, ReadContext& context);

// The 24-member JSON form, and the contract when set: the raw instruments and the three
// times are never written.
void write_json(text::JsonWriter& out, const Order& order);
void write_json(text::JsonWriter& out, const OrderLeg& leg);

void append_debug(std::string& out, const Order& order);
void append_debug(std::string& out, const OrderLeg& leg);

}  // namespace kestrune::model
