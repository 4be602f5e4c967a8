#pragma once
// Accounts as the push channel sends them, and their conversion to the shared record.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/account.h"
#include "model/read_context.h"
#include "model/read_error.h"

namespace kestrune::dxtrade::push {

struct DxTradeAccount {
  // Any JSON value; required, though null is kept.
  nlohmann::json id;
  std::optional<std::string> account_code;
  std::optional<bool> paper_money;
  std::optional<std::string> cash_type;
  std::optional<std::vector<std::string>> trade_asset_types;
  std::optional<std::string> currency;

  // An object or an array of the fields in this order; "id" may not be left out.
  static model::ReadResult<DxTradeAccount> read(const nlohmann::json& value, model::ReadContext& context);
  static model::ReadResult<DxTradeAccount> read(model::DocValue& value, model::ReadContext& context);

  friend bool operator==(const DxTradeAccount&, const DxTradeAccount&) = default;
};

// The body of ACCOUNTS.
struct AccountsBody {
  std::optional<DxTradeAccount> current_account;
  // An absent list is empty; null or one bad account fails the body.
  std::vector<DxTradeAccount> available_accounts;

  // In the array form the current account must be there, though it may be null.
  static model::ReadResult<AccountsBody> read(const nlohmann::json& value, model::ReadContext& context);
  static model::ReadResult<AccountsBody> read(model::DocValue& value, model::ReadContext& context);

  friend bool operator==(const AccountsBody&, const AccountsBody&) = default;
};

// The id becomes its JSON value text (null gives ""); the other fields move over unchanged.
model::Account account_from_wire(DxTradeAccount account);

}  // namespace kestrune::dxtrade::push
