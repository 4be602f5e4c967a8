#pragma once
// The JSON records that carry the account state to the page: the reply of get_state and
// the payloads of "state-update" and "connection-status". Members in this order, absent
// values as null.
#include <optional>
#include <string>

#include "state/app_state.h"
#include "text/json_writer.h"

namespace kestrune::app {

struct StatePayload {
  bool connected = false;
  // The state's current account id.
  std::optional<std::string> account;
  // The connected broker's type ("dxtrade", "ibkr"): a page loaded during a connection names
  // it from this, not from a settings form saved since.
  std::optional<std::string> broker;
  std::optional<state::AppState> state;
};

struct StateUpdatePayload {
  state::AppState state;
};

struct ConnectionStatusPayload {
  bool connected = false;
  std::optional<std::string> account;
  // "Connected" or "Disconnected".
  std::string status;
};

void write_json(text::JsonWriter& out, const StatePayload& payload);
void write_json(text::JsonWriter& out, const StateUpdatePayload& payload);
void write_json(text::JsonWriter& out, const ConnectionStatusPayload& payload);

// The compact JSON text of one record.
template <class Record>
std::string json_text_of(const Record& record) {
  std::string out;
  text::JsonWriter writer(out);
  write_json(writer, record);
  return out;
}

}  // namespace kestrune::app
