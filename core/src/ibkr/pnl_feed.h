#pragma once
// The P&L updates of one account.
#include <optional>

#include "tws/replies.h"

namespace kestrune::ibkr {

class PnlFeed {
 public:
  virtual ~PnlFeed() = default;
  // Waits for the next update; nothing once the subscription has ended.
  virtual std::optional<tws::Pnl> next() = 0;
};

}  // namespace kestrune::ibkr
