#pragma once
// A Broker for tests: every operation is logged with its arguments, answers from a script,
// can be held until the test releases it (to show that other work goes on meanwhile) and
// can be made to throw. Its stream starter hands the test the sending end of the events.
//
// Create it with std::make_shared: the stream starter keeps it alive.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "broker/broker.h"
#include "broker/channel.h"
#include "broker/event.h"
#include "broker/stream_starter.h"
#include "fake_broker/scripted.h"

namespace kestrune::fake_broker {

struct FakeBrokerOptions {
  std::string name = "fake";
  broker::FetchedLists fetched_lists{.positions = true, .orders = true};
  // A held call goes on by itself after this, so a test that forgets to release fails
  // instead of hanging.
  std::chrono::milliseconds hold_limit{5'000};
};

// What each operation answers. The standing results succeed with empty or fixed values,
// except get_instrument_info, which finds nothing.
struct FakeBrokerScript {
  Scripted<broker::Result<std::string>> place_order{std::string("fake: order placed")};
  Scripted<broker::Result<std::string>> cancel_order{std::string("fake: order cancelled")};
  Scripted<broker::Result<std::string>> close_position{std::string("fake: position closed")};
  Scripted<broker::Result<std::vector<broker::SymbolSuggestion>>> search_symbol{
      std::vector<broker::SymbolSuggestion>{}};
  Scripted<broker::Result<model::Instrument>> get_instrument_info{
      std::unexpected(broker::BrokerError::http("fake: no instrument scripted"))};
  Scripted<broker::Result<void>> switch_account{{}};
  Scripted<broker::Result<void>> subscribe_quotes{{}};
  Scripted<broker::Result<void>> subscribe_depth{{}};
  Scripted<broker::Result<void>> subscribe_time_and_sales{{}};
  Scripted<broker::Result<std::vector<model::Position>>> get_positions{std::vector<model::Position>{}};
  Scripted<broker::Result<std::vector<model::Order>>> get_orders{std::vector<model::Order>{}};
  Scripted<broker::Result<void>> request_order_history{{}};
  Scripted<broker::Result<void>> request_short_locate{{}};
  Scripted<broker::Result<void>> accept_short_locate{{}};
  Scripted<broker::Result<void>> decline_short_locate{{}};
  Scripted<broker::Result<void>> start_stream{{}};
};

class FakeBroker : public broker::Broker, public std::enable_shared_from_this<FakeBroker> {
 public:
  explicit FakeBroker(FakeBrokerOptions options = {});

  FakeBrokerScript& script() { return m_script; }

  // Every call so far, oldest first, as `operation(arguments in debug form)`, e.g.
  // `cancel_order("A1", "C9")`.
  std::vector<std::string> calls() const;
  // Waits until `operation` has been entered `count` times in all; false after `limit`.
  bool wait_for_calls(std::string_view operation, std::size_t count, std::chrono::milliseconds limit) const;

  // Calls of `operation` wait, once logged, until release() (or the hold limit).
  void hold(std::string_view operation);
  void release(std::string_view operation);
  // Calls of `operation` throw a std::runtime_error with `message`, after any hold.
  void throw_from(std::string_view operation, std::string message);

  // The one-shot start of the event stream (operation "start_stream"). The stream's thread
  // handle is empty: the fake runs no thread of its own.
  broker::StreamStarter stream_starter();
  // The sending end of the stream once started; the test owns it from then on, and
  // dropping it closes the stream. Nothing when the stream has not started within `limit`.
  std::optional<broker::Sender<broker::BrokerEvent>> take_event_sender(std::chrono::milliseconds limit);

  broker::Result<std::string> place_order(const std::string& symbol, const std::string& side,
                                          const std::string& order_type, double quantity,
                                          std::optional<double> limit_price, std::optional<double> stop_price,
                                          const std::string& time_in_force,
                                          const std::optional<std::string>& position_effect,
                                          const std::optional<std::string>& instrument_id) override;
  broker::Result<std::string> cancel_order(const std::string& account_id, const std::string& order_id) override;
  broker::Result<std::string> close_position(const std::string& position_code, const std::string& symbol) override;
  broker::Result<std::vector<broker::SymbolSuggestion>> search_symbol(const std::string& query) override;
  broker::Result<model::Instrument> get_instrument_info(const std::string& symbol) override;
  broker::Result<void> switch_account(const std::string& account_id) override;
  broker::Result<void> subscribe_quotes(const std::vector<std::string>& symbols) override;
  broker::Result<void> subscribe_depth(const std::vector<std::string>& add,
                                       const std::vector<std::string>& remove) override;
  broker::Result<void> subscribe_time_and_sales(const std::vector<std::string>& add,
                                                const std::vector<std::string>& remove) override;
  broker::Result<std::vector<model::Position>> get_positions() override;
  broker::Result<std::vector<model::Order>> get_orders() override;
  std::string broker_name() const override { return m_options.name; }
  broker::Result<void> request_order_history(std::int64_t from_ms, std::int64_t to_ms) override;
  broker::Result<void> request_short_locate(const std::string& symbol, std::int64_t quantity,
                                            const std::string& destination) override;
  broker::Result<void> accept_short_locate(const std::string& locate_id) override;
  broker::Result<void> decline_short_locate(const std::string& locate_id) override;
  void disconnect() override;
  broker::FetchedLists fetched_lists() const override { return m_options.fetched_lists; }

 private:
  // Logs the call, waits while the operation is held and throws when told to.
  void enter(std::string_view operation, std::string arguments);
  broker::Result<broker::EventStream> start_stream();
  static std::string_view known(std::string_view operation);

  const FakeBrokerOptions m_options;
  FakeBrokerScript m_script;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<std::string> m_calls;
  std::map<std::string, std::size_t, std::less<>> m_call_counts;
  std::set<std::string, std::less<>> m_held;
  std::map<std::string, std::string, std::less<>> m_throwing;
  std::optional<broker::Sender<broker::BrokerEvent>> m_event_sender;
};

}  // namespace kestrune::fake_broker
