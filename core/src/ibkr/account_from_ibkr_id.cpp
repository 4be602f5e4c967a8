/*
 * Builds an account record whose id and account code are both the TWS id, priced in USD, and
 * marked paper when the id starts with "DU".
 */
#include "ibkr/account_from_ibkr_id.h"

namespace kestrune::ibkr {

model::Account account_from_ibkr_id(const std::string& id) {
  model::Account account;
  account.id = id;
  account.account_code = id;
  account.paper_money = id.starts_with("DU");
  account.currency = "USD";
  return account;
}

}  // namespace kestrune::ibkr
