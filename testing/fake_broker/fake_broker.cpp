/*
 * Implements the fake broker: every operation goes through enter(), which logs the call and its
 * arguments, counts it, wakes waiters, then blocks while the operation is held and throws when a
 * message is set. Only after that is the operation's scripted answer taken. One mutex guards the
 * log, counts, holds, throw messages and the stream's sender, and one condition variable serves
 * all waiters, so each change to these notifies it. start_stream creates a channel and parks its
 * sending end until take_event_sender hands it to the test.
 */
#include "fake_broker/fake_broker.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <tuple>

#include "text/debug_text.h"

namespace kestrune::fake_broker {
namespace {

// known() checks names against this list, so a new operation needs its name here before it can be
// held, waited for or made to throw.
constexpr std::array<std::string_view, 17> operations{
    "place_order",          "cancel_order",        "close_position",
    "search_symbol",        "get_instrument_info", "switch_account",
    "subscribe_quotes",     "subscribe_depth",     "subscribe_time_and_sales",
    "get_positions",        "get_orders",          "request_order_history",
    "request_short_locate", "accept_short_locate", "decline_short_locate",
    "disconnect",           "start_stream"};

template <class... Ts>
std::string arguments_text(const Ts&... values) {
  // std::tie builds a tuple of references, so the arguments are formatted without being copied
  // first.
  return text::debug_text(std::tie(values...));
}

}  // namespace

FakeBroker::FakeBroker(FakeBrokerOptions options) : m_options(std::move(options)) {}

// An unknown name throws std::invalid_argument, so a misspelt operation fails the test at once
// instead of waiting out a limit.
std::string_view FakeBroker::known(std::string_view operation) {
  if (std::ranges::find(operations, operation) == operations.end()) {
    throw std::invalid_argument("FakeBroker has no operation " + std::string(operation));
  }
  return operation;
}

std::vector<std::string> FakeBroker::calls() const {
  std::lock_guard guard(m_mutex);
  return m_calls;
}

bool FakeBroker::wait_for_calls(std::string_view operation, std::size_t count, std::chrono::milliseconds limit) const {
  known(operation);
  std::unique_lock guard(m_mutex);
  // An operation never entered has no count entry, so even a `count` of zero waits until it has
  // been entered once.
  return m_changed.wait_for(guard, limit, [&] {
    const auto found = m_call_counts.find(operation);
    return found != m_call_counts.end() && found->second >= count;
  });
}

void FakeBroker::hold(std::string_view operation) {
  std::lock_guard guard(m_mutex);
  // Holds are a set: holding twice and releasing once leaves the operation free.
  m_held.emplace(known(operation));
}

void FakeBroker::release(std::string_view operation) {
  {
    std::lock_guard guard(m_mutex);
    if (const auto found = m_held.find(known(operation)); found != m_held.end()) m_held.erase(found);
  }
  // The notify comes after the lock is dropped, so woken calls can take the mutex at once.
  m_changed.notify_all();
}

void FakeBroker::throw_from(std::string_view operation, std::string message) {
  std::lock_guard guard(m_mutex);
  m_throwing.insert_or_assign(std::string(known(operation)), std::move(message));
}

void FakeBroker::enter(std::string_view operation, std::string arguments) {
  std::unique_lock guard(m_mutex);
  // The call is logged and waiters are woken before the hold wait, so wait_for_calls sees a call
  // that is still held.
  m_calls.push_back(std::string(operation) + arguments);
  ++m_call_counts[std::string(operation)];
  m_changed.notify_all();
  // The wait ends after hold_limit even if still held, and the call then goes on as if released.
  m_changed.wait_for(guard, m_options.hold_limit, [&] { return !m_held.contains(operation); });
  if (const auto found = m_throwing.find(operation); found != m_throwing.end()) {
    // The throw is decided after the hold, from the message set by then; the unique_lock releases
    // the mutex as the exception leaves.
    throw std::runtime_error(found->second);
  }
}

broker::StreamStarter FakeBroker::stream_starter() {
  // shared_from_this throws std::bad_weak_ptr unless the broker is already owned by a
  // std::shared_ptr.
  return broker::StreamStarter([self = shared_from_this()] { return self->start_stream(); });
}

broker::Result<broker::EventStream> FakeBroker::start_stream() {
  enter("start_stream", "()");
  // A scripted failure returns before any channel exists, so take_event_sender keeps waiting.
  if (auto started = m_script.start_stream.next(); !started) return std::unexpected(started.error());
  auto [sender, receiver] = broker::make_channel<broker::BrokerEvent>();
  {
    std::lock_guard guard(m_mutex);
    m_event_sender.emplace(std::move(sender));
  }
  m_changed.notify_all();
  return broker::EventStream{std::move(receiver), std::thread()};
}

std::optional<broker::Sender<broker::BrokerEvent>> FakeBroker::take_event_sender(std::chrono::milliseconds limit) {
  std::unique_lock guard(m_mutex);
  if (!m_changed.wait_for(guard, limit, [this] { return m_event_sender.has_value(); })) return std::nullopt;
  // The exchange leaves no sender behind, so a second take waits for another start.
  return std::exchange(m_event_sender, std::nullopt);
}

broker::Result<std::string> FakeBroker::place_order(const std::string& symbol, const std::string& side,
                                                    const std::string& order_type, double quantity,
                                                    std::optional<double> limit_price, std::optional<double> stop_price,
                                                    const std::string& time_in_force,
                                                    const std::optional<std::string>& position_effect,
                                                    const std::optional<std::string>& instrument_id) {
  // A hold or throw in enter() happens before the script is read, so a thrown call does not use up
  // a scripted answer.
  enter("place_order", arguments_text(symbol, side, order_type, quantity, limit_price, stop_price, time_in_force,
                                      position_effect, instrument_id));
  return m_script.place_order.next();
}

broker::Result<std::string> FakeBroker::cancel_order(const std::string& account_id, const std::string& order_id) {
  enter("cancel_order", arguments_text(account_id, order_id));
  return m_script.cancel_order.next();
}

broker::Result<std::string> FakeBroker::close_position(const std::string& position_code, const std::string& symbol) {
  enter("close_position", arguments_text(position_code, symbol));
  return m_script.close_position.next();
}

broker::Result<std::vector<broker::SymbolSuggestion>> FakeBroker::search_symbol(const std::string& query) {
  enter("search_symbol", arguments_text(query));
  return m_script.search_symbol.next();
}

broker::Result<model::Instrument> FakeBroker::get_instrument_info(const std::string& symbol) {
  enter("get_instrument_info", arguments_text(symbol));
  return m_script.get_instrument_info.next();
}

broker::Result<void> FakeBroker::switch_account(const std::string& account_id) {
  enter("switch_account", arguments_text(account_id));
  return m_script.switch_account.next();
}

broker::Result<void> FakeBroker::subscribe_quotes(const std::vector<std::string>& symbols) {
  enter("subscribe_quotes", arguments_text(symbols));
  return m_script.subscribe_quotes.next();
}

broker::Result<void> FakeBroker::subscribe_depth(const std::vector<std::string>& add,
                                                 const std::vector<std::string>& remove) {
  enter("subscribe_depth", arguments_text(add, remove));
  return m_script.subscribe_depth.next();
}

broker::Result<void> FakeBroker::subscribe_time_and_sales(const std::vector<std::string>& add,
                                                          const std::vector<std::string>& remove) {
  enter("subscribe_time_and_sales", arguments_text(add, remove));
  return m_script.subscribe_time_and_sales.next();
}

broker::Result<std::vector<model::Position>> FakeBroker::get_positions() {
  enter("get_positions", "()");
  return m_script.get_positions.next();
}

broker::Result<std::vector<model::Order>> FakeBroker::get_orders() {
  enter("get_orders", "()");
  return m_script.get_orders.next();
}

broker::Result<void> FakeBroker::request_order_history(std::int64_t from_ms, std::int64_t to_ms) {
  enter("request_order_history", arguments_text(from_ms, to_ms));
  return m_script.request_order_history.next();
}

broker::Result<void> FakeBroker::request_short_locate(const std::string& symbol, std::int64_t quantity,
                                                      const std::string& destination) {
  enter("request_short_locate", arguments_text(symbol, quantity, destination));
  return m_script.request_short_locate.next();
}

broker::Result<void> FakeBroker::accept_short_locate(const std::string& locate_id) {
  enter("accept_short_locate", arguments_text(locate_id));
  return m_script.accept_short_locate.next();
}

broker::Result<void> FakeBroker::decline_short_locate(const std::string& locate_id) {
  enter("decline_short_locate", arguments_text(locate_id));
  return m_script.decline_short_locate.next();
}

// Disconnect has no scripted answer; it is only logged, held and made to throw like the rest.
void FakeBroker::disconnect() { enter("disconnect", "()"); }

}  // namespace kestrune::fake_broker
