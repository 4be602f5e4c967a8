#pragma once
// A request to locate shares for a short sale, with the broker's offer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/json_writer.h"

namespace kestrune::model {

enum class ShortLocateStatus { Pending, Quoted, Accepted, Declined, Expired, Failed };

// "PENDING" … "FAILED", as the JSON form writes the status.
std::string_view json_name(ShortLocateStatus status);

struct ShortLocateQuote {
  std::int64_t available_quantity = 0;
  double rate_per_share = 0.0;
  double total_cost = 0.0;
  // When the offer lapses, as the broker gives it.
  std::string expires_at;

  friend bool operator==(const ShortLocateQuote&, const ShortLocateQuote&) = default;
};

struct ShortLocateRequest {
  std::string id;
  std::string symbol;
  std::int64_t requested_quantity = 0;
  std::string destination;
  ShortLocateStatus status = ShortLocateStatus::Pending;
  std::optional<ShortLocateQuote> quote;
  std::string created_at;

  friend bool operator==(const ShortLocateRequest&, const ShortLocateRequest&) = default;
};

void write_json(text::JsonWriter& out, const ShortLocateQuote& quote);
void write_json(text::JsonWriter& out, const ShortLocateRequest& request);

// Pending … Failed.
void append_debug(std::string& out, ShortLocateStatus status);
void append_debug(std::string& out, const ShortLocateQuote& quote);
void append_debug(std::string& out, const ShortLocateRequest& request);

}  // namespace kestrune::model
