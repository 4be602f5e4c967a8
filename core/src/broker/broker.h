#pragma once
// The interface of a connected broker. Every operation is a blocking call that does its
// work on the caller's thread; implementations are safe to call from several threads at
// once, `disconnect` included.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "broker/error.h"
#include "model/instrument.h"
#include "model/order.h"
#include "model/position.h"

namespace kestrune::broker {

// One symbol-search match.
struct SymbolSuggestion {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> type;  // the instrument type
  std::optional<std::string> exchange;
  std::optional<double> tick_size;
  friend bool operator==(const SymbolSuggestion&, const SymbolSuggestion&) = default;
};

// Which lists a broker fetches on request. A broker that delivers a list only through its
// event stream answers the request with an empty stub, which must not replace what the
// stream delivered.
struct FetchedLists {
  bool positions = false;
  bool orders = false;
};

class Broker {
 public:
  virtual ~Broker() = default;

  virtual Result<std::string> place_order(const std::string& symbol, const std::string& side,
                                          const std::string& order_type, double quantity,
                                          std::optional<double> limit_price, std::optional<double> stop_price,
                                          const std::string& time_in_force,
                                          const std::optional<std::string>& position_effect,
                                          const std::optional<std::string>& instrument_id) = 0;
  virtual Result<std::string> cancel_order(const std::string& account_id, const std::string& order_id) = 0;
  virtual Result<std::string> close_position(const std::string& position_code, const std::string& symbol) = 0;
  virtual Result<std::vector<SymbolSuggestion>> search_symbol(const std::string& query) = 0;
  virtual Result<model::Instrument> get_instrument_info(const std::string& symbol) = 0;
  virtual Result<void> switch_account(const std::string& account_id) = 0;
  virtual Result<void> subscribe_quotes(const std::vector<std::string>& symbols) = 0;
  virtual Result<void> subscribe_depth(const std::vector<std::string>& add, const std::vector<std::string>& remove) = 0;
  virtual Result<void> subscribe_time_and_sales(const std::vector<std::string>& add,
                                                const std::vector<std::string>& remove) = 0;
  virtual Result<std::vector<model::Position>> get_positions() = 0;
  virtual Result<std::vector<model::Order>> get_orders() = 0;
  virtual std::string broker_name() const = 0;
  virtual Result<void> request_order_history(std::int64_t from_ms, std::int64_t to_ms) = 0;
  virtual Result<void> request_short_locate(const std::string& symbol, std::int64_t quantity,
                                            const std::string& destination) = 0;
  virtual Result<void> accept_short_locate(const std::string& locate_id) = 0;
  virtual Result<void> decline_short_locate(const std::string& locate_id) = 0;
  virtual void disconnect() = 0;

  virtual FetchedLists fetched_lists() const = 0;
};

}  // namespace kestrune::broker
