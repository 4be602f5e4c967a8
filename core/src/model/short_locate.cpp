/*
 * Writes short-locate requests and their quotes in two forms. The JSON form uses camelCase keys
 * and upper-case status names from json_name. The debug form uses the member names and the
 * enumerator spellings from append_debug. A request writes its quote nested inside it, or null
 * when there is none.
 */
#include "model/short_locate.h"

#include "text/debug_text.h"

namespace kestrune::model {

// Each status maps to one upper-case name, the same text the JSON form writes.
std::string_view json_name(ShortLocateStatus status) {
  switch (status) {
    case ShortLocateStatus::Pending: return "PENDING";
    case ShortLocateStatus::Quoted: return "QUOTED";
    case ShortLocateStatus::Accepted: return "ACCEPTED";
    case ShortLocateStatus::Declined: return "DECLINED";
    case ShortLocateStatus::Expired: return "EXPIRED";
    case ShortLocateStatus::Failed: return "FAILED";
  }
  // Reached only for a value outside the enumerators, which is then written as "FAILED".
  return "FAILED";
}

// Unlike json_name, this has no fallback, so a value outside the enumerators appends nothing.
void append_debug(std::string& out, ShortLocateStatus status) {
  switch (status) {
    case ShortLocateStatus::Pending: out += "Pending"; return;
    case ShortLocateStatus::Quoted: out += "Quoted"; return;
    case ShortLocateStatus::Accepted: out += "Accepted"; return;
    case ShortLocateStatus::Declined: out += "Declined"; return;
    case ShortLocateStatus::Expired: out += "Expired"; return;
    case ShortLocateStatus::Failed: out += "Failed"; return;
  }
}

void write_json(text::JsonWriter& out, const ShortLocateQuote& quote) {
  out.begin_object();
  out.key("availableQuantity").integer(quote.available_quantity);
  out.key("ratePerShare").real(quote.rate_per_share);
  out.key("totalCost").real(quote.total_cost);
  out.key("expiresAt").string(quote.expires_at);
  out.end_object();
}

void write_json(text::JsonWriter& out, const ShortLocateRequest& request) {
  out.begin_object();
  out.key("id").string(request.id);
  out.key("symbol").string(request.symbol);
  out.key("requestedQuantity").integer(request.requested_quantity);
  out.key("destination").string(request.destination);
  out.key("status").string(json_name(request.status));
  // The "quote" key is written in every case: it holds the nested quote object when one is
  // present, otherwise null, so the object's keys stay the same either way.
  out.key("quote");
  if (request.quote) {
    write_json(out, *request.quote);
  } else {
    out.null();
  }
  out.key("createdAt").string(request.created_at);
  out.end_object();
}

void append_debug(std::string& out, const ShortLocateQuote& quote) {
  text::DebugRecord(out, "ShortLocateQuote")
      .field("available_quantity", quote.available_quantity)
      .field("rate_per_share", quote.rate_per_share)
      .field("total_cost", quote.total_cost)
      .field("expires_at", quote.expires_at)
      .finish();
}

// The fields carry the member names, not the camelCase keys of the JSON form, and the status is
// spelled Pending through Failed.
void append_debug(std::string& out, const ShortLocateRequest& request) {
  text::DebugRecord(out, "ShortLocateRequest")
      .field("id", request.id)
      .field("symbol", request.symbol)
      .field("requested_quantity", request.requested_quantity)
      .field("destination", request.destination)
      .field("status", request.status)
      .field("quote", request.quote)
      .field("created_at", request.created_at)
      .finish();
}

}  // namespace kestrune::model
