#include "app/sent_closes.h"

#include <algorithm>

namespace kestrune::app {

std::uint64_t SentCloses::add(const std::string& symbol, double quantity, double position_before) {
  const std::uint64_t serial = m_next_serial++;
  m_by_symbol[symbol].push_back(SentClose{
      .serial = serial, .quantity = quantity, .position_before = position_before, .taken_at = {}, .order_id = {}});
  return serial;
}

void SentCloses::taken(const std::string& symbol, std::uint64_t serial, std::optional<std::string> order_id,
                       Clock::time_point now) {
  for (SentClose& close : m_by_symbol[symbol]) {
    if (close.serial != serial) continue;
    close.taken_at = now;
    close.order_id = std::move(order_id);
  }
}

void SentCloses::forget(const std::string& symbol, std::uint64_t serial) {
  std::erase_if(m_by_symbol[symbol], [serial](const SentClose& close) { return close.serial == serial; });
}

const std::vector<SentClose>& SentCloses::live(const std::string& symbol, Clock::time_point now,
                                               std::chrono::milliseconds limit) {
  auto& closes = m_by_symbol[symbol];
  std::erase_if(closes, [&](const SentClose& close) { return close.taken_at && now - *close.taken_at >= limit; });
  return closes;
}

}  // namespace kestrune::app
