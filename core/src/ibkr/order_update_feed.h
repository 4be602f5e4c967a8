#pragma once
// Every order message of the connection, taken without waiting.
#include <optional>

#include "tws/reply_queue.h"

namespace kestrune::ibkr {

class OrderUpdateFeed {
 public:
  virtual ~OrderUpdateFeed() = default;
  // One update, nothing for now, or the end once the connection has closed.
  virtual std::optional<tws::Taken> try_next() = 0;
};

}  // namespace kestrune::ibkr
