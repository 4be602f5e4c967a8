/*
 * Writes the public members of an AppState as one compact JSON object through JsonWriter, with
 * keys in declaration order. Absent optionals become null, vectors become arrays through
 * write_list, and the price map becomes an object keyed by symbol.
 */
#include "state/app_state.h"
#include "text/json_writer.h"

namespace kestrune::state {
namespace {

template <class T>
void write_list(text::JsonWriter& out, const std::vector<T>& list) {
  out.begin_array();
  for (const auto& item : list) write_json(out, item);
  out.end_array();
}

}  // namespace

void write_json(text::JsonWriter& out, const AppState& state) {
  out.begin_object();
  out.key("current_account");
  if (state.current_account) {
    write_json(out, *state.current_account);
  } else {
    out.null();
  }
  out.key("accounts");
  write_list(out, state.accounts);
  out.key("metrics");
  if (state.metrics) {
    write_json(out, *state.metrics);
  } else {
    out.null();
  }
  out.key("positions");
  write_list(out, state.positions);
  out.key("orders");
  write_list(out, state.orders);
  out.key("instruments");
  write_list(out, state.instruments);
  out.key("prices").begin_object();
  for (const auto& [symbol, quote] : state.prices) {
    // Symbols come from data, so data_key escapes them as needed; the std::map hands them over in
    // ascending key order.
    out.data_key(symbol);
    write_json(out, quote);
  }
  out.end_object();
  out.key("connected").boolean(state.connected);
  out.key("status").string(state.status);
  out.key("short_locate_requests");
  write_list(out, state.short_locate_requests);
  out.end_object();
}

}  // namespace kestrune::state
