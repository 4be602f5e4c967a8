#pragma once
// The closes this program has sent, by upper-cased symbol, kept while the account state may
// not show yet what they do: the broker takes a close within milliseconds, but its order and
// its fill reach the state later, and a second close sized from the old position in the
// meantime would sell the position twice.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::app {

struct SentClose {
  std::uint64_t serial = 0;
  // What the close asked for, and the signed position it was sized from.
  double quantity = 0.0;
  double position_before = 0.0;
  // Set once the broker took the close, with the id of the order its answer named, if any.
  std::optional<std::chrono::steady_clock::time_point> taken_at;
  std::optional<std::string> order_id;
};

class SentCloses {
 public:
  using Clock = std::chrono::steady_clock;

  // Records a close about to go to the broker; the serial finds it again.
  std::uint64_t add(const std::string& symbol, double quantity, double position_before);
  // The broker took the close: from `now` on it counts for a limited time only.
  void taken(const std::string& symbol, std::uint64_t serial, std::optional<std::string> order_id,
             Clock::time_point now);
  // The broker refused the close, or the call failed: it never worked.
  void forget(const std::string& symbol, std::uint64_t serial);
  // The closes of `symbol` still counted at `now`, oldest first: those still with the broker
  // and those it took less than `limit` ago. The older ones are dropped.
  const std::vector<SentClose>& live(const std::string& symbol, Clock::time_point now, std::chrono::milliseconds limit);

 private:
  std::map<std::string, std::vector<SentClose>> m_by_symbol;
  std::uint64_t m_next_serial = 1;
};

}  // namespace kestrune::app
