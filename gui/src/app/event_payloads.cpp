/*
 * Writes the three page-bound records as JSON objects with one key per member, handing the account
 * state to state::write_json.
 */
#include "app/event_payloads.h"

namespace kestrune::app {

void write_json(text::JsonWriter& out, const StatePayload& payload) {
  out.begin_object();
  out.key("connected").boolean(payload.connected);
  out.key("account").string(payload.account);
  out.key("broker").string(payload.broker);
  out.key("state");
  if (payload.state) {
    state::write_json(out, *payload.state);
  } else {
    // An absent state still writes its key, as null.
    out.null();
  }
  out.end_object();
}

void write_json(text::JsonWriter& out, const StateUpdatePayload& payload) {
  out.begin_object();
  out.key("state");
  // Here the state is always present, so there is no null branch.
  state::write_json(out, payload.state);
  out.end_object();
}

void write_json(text::JsonWriter& out, const ConnectionStatusPayload& payload) {
  out.begin_object();
  out.key("connected").boolean(payload.connected);
  out.key("account").string(payload.account);
  out.key("status").string(payload.status);
  out.end_object();
}

}  // namespace kestrune::app
