#pragma once
// Small records for the application's tests: only the fields a test looks at are set.
#include <cstdint>
#include <optional>
#include <string>

#include "model/account.h"
#include "model/order.h"
#include "model/position.h"

namespace kestrune::app::samples {

inline model::Order order(std::string id, std::optional<std::int64_t> version = std::nullopt) {
  model::Order order;
  order.order_id = std::move(id);
  order.version = version;
  return order;
}

inline model::Position position(std::string uid) {
  model::Position position;
  position.uid = std::move(uid);
  position.symbol = "AAPL";
  return position;
}

inline model::Account account(std::string id, std::optional<bool> paper_money = std::nullopt) {
  model::Account account;
  account.id = std::move(id);
  account.paper_money = paper_money;
  return account;
}

}  // namespace kestrune::app::samples
