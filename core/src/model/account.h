#pragma once
// A trading account and its figures.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/read_context.h"
#include "model/read_error.h"
#include "text/json_writer.h"

namespace kestrune::model {

struct Account {
  // Always present; may be empty.
  std::string id;
  std::optional<std::string> account_code;
  // True for a paper account.
  std::optional<bool> paper_money;
  std::optional<std::string> cash_type;
  std::optional<std::vector<std::string>> trade_asset_types;
  std::optional<std::string> currency;

  friend bool operator==(const Account&, const Account&) = default;
};

struct AccountMetrics {
  std::optional<double> available_funds;
  std::optional<double> open_pl;
  std::optional<double> equity;
  std::optional<double> initial_margin;
  std::optional<double> maintenance_margin;
  std::optional<double> net_liquidation;
  std::optional<double> cash_without_loan;
  std::optional<double> stock_buying_power;
  std::optional<double> settled_funds;
  // The day's realised profit and loss.
  std::optional<double> day_closed_pl;
  std::optional<double> day_net_pl;
  std::optional<double> day_open_pl;

  // Null is absent; otherwise an object or an array of the figures.
  static ReadResult<std::optional<AccountMetrics>> deserialize(const nlohmann::json& value);
  static ReadResult<std::optional<AccountMetrics>> read(const nlohmann::json& value, ReadContext& context);
  static ReadResult<std::optional<AccountMetrics>> read(DocValue& value, ReadContext& context);

  friend bool operator==(const AccountMetrics&, const AccountMetrics&) = default;
};

void write_json(text::JsonWriter& out, const Account& account);
void write_json(text::JsonWriter& out, const AccountMetrics& metrics);

void append_debug(std::string& out, const Account& account);
void append_debug(std::string& out, const AccountMetrics& metrics);

}  // namespace kestrune::model
