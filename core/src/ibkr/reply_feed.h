#pragma once
// The replies of one fetch (account summary, positions, open orders), read until their end.
#include "tws/reply_queue.h"

namespace kestrune::ibkr {

class ReplyFeed {
 public:
  virtual ~ReplyFeed() = default;
  // The next reply, or how the replies ended.
  virtual tws::Taken next() = 0;
  // Stops the request; TWS gets its cancel at most once, if the request has one.
  virtual void cancel() = 0;
};

}  // namespace kestrune::ibkr
