/*
 * Describes the records of ACCOUNTS as field tables for the shared record reader, so that both
 * read overloads, from a parsed tree and from a document value, apply the same rules. It also
 * converts an account once read into the shared account record.
 */
#include "dxtrade/push/dxtrade_account.h"

#include <utility>

#include "model/lenient_value.h"
#include "model/record_reader.h"
#include "model/value_rules.h"

namespace kestrune::dxtrade::push {

namespace {

using model::field;
using model::Need;

// The entries are in the order the array form expects, and read_any keeps any JSON value as the
// id.
constexpr model::Field<DxTradeAccount> account_fields[] = {
    field<&DxTradeAccount::id, model::read_any>("id", Need::Required),
    field<&DxTradeAccount::account_code, model::optional_of<model::read_text>>("accountCode"),
    field<&DxTradeAccount::paper_money, model::optional_of<model::read_bool>>("paperMoney"),
    field<&DxTradeAccount::cash_type, model::optional_of<model::read_text>>("cashType"),
    field<&DxTradeAccount::trade_asset_types, model::optional_of<model::list_of<model::read_text>>>("tradeAssetTypes"),
    field<&DxTradeAccount::currency, model::optional_of<model::read_text>>("currency"),
};
constexpr model::RecordTable<DxTradeAccount> account_table{"DxTradeAccount", account_fields};

// Each account in either member is read through account_table by way of DxTradeAccount::read.
constexpr model::Field<AccountsBody> accounts_body_fields[] = {
    field<&AccountsBody::current_account, model::optional_of<model::read_as<DxTradeAccount>>>("currentAccount",
                                                                                              Need::InArray),
    field<&AccountsBody::available_accounts, model::list_of<model::read_as<DxTradeAccount>>>("availableAccounts"),
};
constexpr model::RecordTable<AccountsBody> accounts_body_table{"AccountsBody", accounts_body_fields};

}  // namespace

model::ReadResult<DxTradeAccount> DxTradeAccount::read(const nlohmann::json& value, model::ReadContext& context) {
  return model::read_record(value, context, account_table);
}

model::ReadResult<DxTradeAccount> DxTradeAccount::read(model::DocValue& value, model::ReadContext& context) {
  return model::read_record(value, context, account_table);
}

model::ReadResult<AccountsBody> AccountsBody::read(const nlohmann::json& value, model::ReadContext& context) {
  return model::read_record(value, context, accounts_body_table);
}

model::ReadResult<AccountsBody> AccountsBody::read(model::DocValue& value, model::ReadContext& context) {
  return model::read_record(value, context, accounts_body_table);
}

model::Account account_from_wire(DxTradeAccount account) {
  // The optional fields move across as they are, so an absent value stays absent in the shared
  // record.
  return model::Account{
      .id = model::json_value_text(account.id),
      .account_code = std::move(account.account_code),
      .paper_money = account.paper_money,
      .cash_type = std::move(account.cash_type),
      .trade_asset_types = std::move(account.trade_asset_types),
      .currency = std::move(account.currency),
  };
}

}  // namespace kestrune::dxtrade::push
