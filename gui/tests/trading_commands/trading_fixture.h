#pragma once
// The dispatcher with a FakeBroker at hand: connect() puts it in GuiState, and the account
// state is built from small position and instrument records.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_context.h"
#include "dispatcher_fixture.h"
#include "fake_broker/fake_broker.h"
#include "log/line_sink.h"
#include "state/app_state.h"

namespace kestrune::app {

inline model::Position position(std::optional<std::string> symbol, std::optional<double> quantity,
                                std::optional<std::string> position_code = std::nullopt) {
  model::Position held;
  held.symbol = std::move(symbol);
  held.quantity = quantity;
  if (position_code)
    held.position_key = model::PositionKey{.instrument_id = std::nullopt, .position_code = position_code};
  return held;
}

// The position as TWS lists a contract of `security_type` under the symbol of its underlying
// ("OPT": an option), or the stock itself ("STK").
inline model::Position of_contract(model::Position held, std::string security_type) {
  const std::string symbol = held.symbol.value_or("");
  held.contract =
      model::Contract{.security_type = std::move(security_type), .local_symbol = symbol + " 240119C00150000"};
  return held;
}

// The stock as TWS lists it in one listing: the contract `contract_id` in `currency` ("USD":
// the US listing; "CAD": a share held in Toronto under the symbol of its US listing).
inline model::Position of_listing(model::Position held, std::int64_t contract_id, std::string currency) {
  held.contract = model::Contract{.security_type = "STK",
                                  .local_symbol = held.symbol.value_or(""),
                                  .contract_id = contract_id,
                                  .currency = std::move(currency)};
  return held;
}

inline model::Instrument instrument(std::optional<std::string> symbol, std::optional<std::string> id = std::nullopt,
                                    std::optional<model::TextMap> additional_fields = std::nullopt) {
  model::Instrument known;
  known.symbol = std::move(symbol);
  known.id = std::move(id);
  known.description = known.symbol ? *known.symbol + " Inc." : "";
  known.additional_fields = std::move(additional_fields);
  return known;
}

// Lines written on the test's own thread, as by a command body called directly.
class LineLog {
 public:
  log::LineSink sink() {
    return [this](std::string_view line) { m_lines.emplace_back(line); };
  }
  const std::vector<std::string>& lines() const { return m_lines; }

 private:
  std::vector<std::string> m_lines;
};

class TradingFixture : public DispatcherFixture {
 protected:
  TradingFixture() = default;
  explicit TradingFixture(AppSettings timings) : DispatcherFixture(timings) {}

  void connect() { gui->broker.store(broker); }

  // An account state with the current account "A1" and these records.
  void hold(std::vector<model::Position> positions, std::vector<model::Instrument> instruments = {}) {
    state::AppState held;
    held.current_account.emplace().id = "A1";
    held.positions = std::move(positions);
    held.instruments = std::move(instruments);
    gui->state.store(std::move(held));
  }

  std::string error_of(const std::string& command, const std::string& args_json) {
    const CommandOutcome outcome = outcome_of(command, args_json);
    return outcome ? "replied " + *outcome : outcome.error();
  }

  std::shared_ptr<fake_broker::FakeBroker> broker = std::make_shared<fake_broker::FakeBroker>();
  // For bodies called directly: with a line sink, or with values no JSON text can carry.
  CommandContext context{app, gui, runtime, credentials, {}, settings};
};

}  // namespace kestrune::app
