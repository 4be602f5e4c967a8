#include "refresh/refresh.h"

#include <chrono>
#include <string>
#include <utility>

#include "app/apply_report.h"
#include "app/native_events.h"
#include "order_log/queue_order_log.h"

namespace kestrune::refresh {
namespace {

// A broker that delivers a list only through its event stream answers the request with an
// empty stub, which must not replace what the stream delivered.
RefreshResult only_fetched_lists(RefreshResult result, broker::FetchedLists fetched) {
  if (!fetched.positions) result.positions.reset();
  if (!fetched.orders) result.orders.reset();
  return result;
}

void apply_to_current_account(app::GuiState& gui, RefreshResult result,
                              std::chrono::steady_clock::time_point requested_at) {
  gui.state.with([&](std::optional<state::AppState>& state) {
    if (!state) return;
    const std::string account_id = state->current_account_id().value_or("");
    // The applied flags are not needed: one "state-update" follows in any case.
    if (result.positions) {
      app::apply_report(gui, *state, broker::event::Positions{account_id, std::move(*result.positions), requested_at});
    }
    if (result.orders) {
      gui.order_log_sender.with([&](const std::optional<app::OrderLogSender>& sender) {
        if (sender) order_log::queue_order_log(*sender, account_id, *result.orders);
      });
      app::apply_report(gui, *state, broker::event::Orders{account_id, std::move(*result.orders)});
    }
  });
}

}  // namespace

void refresh_and_push(app::AppHandle& app, app::GuiState& gui, runtime::Runtime& runtime, LineSink lines) {
  auto broker = gui.broker.load();
  if (!broker) return;

  // Taken before the job starts, so the positions it fetches hold every fill seen by then.
  const auto requested_at = gui.close_watch.with([](const closing::CloseWatch& watch) { return watch.now(); });
  // The job owns what it uses: a join that gives up leaves it running on its own.
  auto fetched = runtime.run_blocking([broker, lines] { return run_refresh(*broker, lines); });
  if (!fetched) {
    if (lines) lines("[refresh] task join error: " + fetched.error().description());
    return;
  }

  RefreshResult result = only_fetched_lists(std::move(*fetched), broker->fetched_lists());
  if (result.positions || result.orders) apply_to_current_account(gui, std::move(result), requested_at);

  if (auto copy = gui.state.load()) app::emit_state_update(app, std::move(*copy));
}

}  // namespace kestrune::refresh
