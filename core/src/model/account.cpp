#include "model/account.h"

#include "model/record_reader.h"
#include "model/value_rules.h"
#include "text/debug_text.h"

namespace kestrune::model {

namespace {

constexpr Field<AccountMetrics> account_metrics_fields[] = {
    field<&AccountMetrics::available_funds, optional_of<read_f64>>("availableFunds"),
    field<&AccountMetrics::open_pl, optional_of<read_f64>>("openPl"),
    field<&AccountMetrics::equity, optional_of<read_f64>>("equity"),
    field<&AccountMetrics::initial_margin, optional_of<read_f64>>("initialMargin"),
    field<&AccountMetrics::maintenance_margin, optional_of<read_f64>>("maintenanceMargin"),
    field<&AccountMetrics::net_liquidation, optional_of<read_f64>>("netLiquidation"),
    field<&AccountMetrics::cash_without_loan, optional_of<read_f64>>("cashWithoutLoan"),
    field<&AccountMetrics::stock_buying_power, optional_of<read_f64>>("stockBuyingPower"),
    field<&AccountMetrics::settled_funds, optional_of<read_f64>>("settledFunds"),
    field<&AccountMetrics::day_closed_pl, optional_of<read_f64>>("dayClosedPl"),
    field<&AccountMetrics::day_net_pl, optional_of<read_f64>>("dayNetPl"),
    field<&AccountMetrics::day_open_pl, optional_of<read_f64>>("dayOpenPl"),
};
constexpr RecordTable<AccountMetrics> account_metrics_table{"AccountMetrics", account_metrics_fields};

}  // namespace

ReadResult<std::optional<AccountMetrics>> AccountMetrics::read(const nlohmann::json& value, ReadContext& context) {
  return optional_of<record_rule<account_metrics_table>>(value, context);
}

ReadResult<std::optional<AccountMetrics>> AccountMetrics::read(DocValue& value, ReadContext& context) {
  return optional_of<record_rule<account_metrics_table>>(value, context);
}

ReadResult<std::optional<AccountMetrics>> AccountMetrics::deserialize(const nlohmann::json& value) {
  ReadContext context;
  return read(value, context);
}

void write_json(text::JsonWriter& out, const Account& account) {
  out.begin_object();
  out.key("id").string(account.id);
  out.key("accountCode").string(account.account_code);
  out.key("paperMoney").boolean(account.paper_money);
  out.key("cashType").string(account.cash_type);
  out.key("tradeAssetTypes");
  if (account.trade_asset_types) {
    out.begin_array();
    for (const auto& type : *account.trade_asset_types) out.string(type);
    out.end_array();
  } else {
    out.null();
  }
  out.key("currency").string(account.currency);
  out.end_object();
}

void write_json(text::JsonWriter& out, const AccountMetrics& metrics) {
  out.begin_object();
  out.key("availableFunds").real(metrics.available_funds);
  out.key("openPl").real(metrics.open_pl);
  out.key("equity").real(metrics.equity);
  out.key("initialMargin").real(metrics.initial_margin);
  out.key("maintenanceMargin").real(metrics.maintenance_margin);
  out.key("netLiquidation").real(metrics.net_liquidation);
  out.key("cashWithoutLoan").real(metrics.cash_without_loan);
  out.key("stockBuyingPower").real(metrics.stock_buying_power);
  out.key("settledFunds").real(metrics.settled_funds);
  out.key("dayClosedPl").real(metrics.day_closed_pl);
  out.key("dayNetPl").real(metrics.day_net_pl);
  out.key("dayOpenPl").real(metrics.day_open_pl);
  out.end_object();
}

void append_debug(std::string& out, const Account& account) {
  text::DebugRecord(out, "Account")
      .field("id", account.id)
      .field("account_code", account.account_code)
      .field("paper_money", account.paper_money)
      .field("cash_type", account.cash_type)
      .field("trade_asset_types", account.trade_asset_types)
      .field("currency", account.currency)
      .finish();
}

void append_debug(std::string& out, const AccountMetrics& metrics) {
  text::DebugRecord(out, "AccountMetrics")
      .field("available_funds", metrics.available_funds)
      .field("open_pl", metrics.open_pl)
      .field("equity", metrics.equity)
      .field("initial_margin", metrics.initial_margin)
      .field("maintenance_margin", metrics.maintenance_margin)
      .field("net_liquidation", metrics.net_liquidation)
      .field("cash_without_loan", metrics.cash_without_loan)
      .field("stock_buying_power", metrics.stock_buying_power)
      .field("settled_funds", metrics.settled_funds)
      .field("day_closed_pl", metrics.day_closed_pl)
      .field("day_net_pl", metrics.day_net_pl)
      .field("day_open_pl", metrics.day_open_pl)
      .finish();
}

}  // namespace kestrune::model
