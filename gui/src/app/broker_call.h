#pragma once
// How a command reaches the connected broker: a second reference to the handle, taken
// under its lock, and one job on the blocking pool for each broker call, so that no lock
// and no command task is held while the broker works.
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/command_errors.h"
#include "app/gui_state.h"
#include "broker/broker.h"
#include "runtime/runtime.h"

namespace kestrune::app {

inline constexpr std::string_view not_connected_text = "Not connected";

// The connected broker, or "Not connected".
std::expected<std::shared_ptr<broker::Broker>, std::string> connected_broker(GuiState& gui);

// Runs `call` with the broker as one blocking job and awaits it. The outcome is what
// `call` returned, or the "Task join error: " reply when the job gave nothing. The job
// owns what it needs, `call` included, since an unfinished job outlives the wait; its
// reference to the broker ends with it.
template <class Call>
auto call_broker(runtime::Runtime& runtime, std::shared_ptr<broker::Broker> handle, Call call)
    -> std::expected<std::invoke_result_t<Call&, broker::Broker&>, std::string> {
  auto joined =
      runtime.run_blocking([handle = std::move(handle), call = std::move(call)]() mutable { return call(*handle); });
  if (!joined) return std::unexpected(task_join_error_text(joined.error()));
  return std::move(*joined);
}

}  // namespace kestrune::app
