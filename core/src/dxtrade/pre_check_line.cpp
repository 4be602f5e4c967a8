/*
 * Turns the pre-check reply into one log line. When the body is a JSON object with a numeric
 * "resultingBP", the line summarises the buying-power figures and the day-trader flag. Otherwise
 * it shows the status and the body as shown_body renders it.
 */
#include "dxtrade/pre_check_line.h"

#include <cstdio>

#include "dxtrade/shown_body.h"
#include "model/text_reader.h"

namespace kestrune::dxtrade {
namespace {

std::string fixed_point(double value, int decimals) {
  char text[512];
  // For example, 1234.5 with 2 decimals gives "1234.50".
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

bool potential_day_trader(const nlohmann::json& reply) {
  const auto metrics = reply.find("metrics");
  if (metrics == reply.end() || !metrics->is_object()) return false;
  const auto flag = metrics->find("potentialDayTrader");
  return flag != metrics->end() && flag->is_boolean() && flag->get<bool>();
}

}  // namespace

std::string pre_check_line(std::uint16_t status, std::string_view body) {
  auto parsed = model::parse_json_text(body);
  // A body that does not parse becomes a null value, which takes the raw-body branch below.
  const nlohmann::json reply = parsed ? std::move(parsed->value) : nlohmann::json();
  const auto resulting = reply.is_object() ? reply.find("resultingBP") : reply.end();
  if (resulting == reply.end() || !resulting->is_number()) {
    return "[order] pre-check response (" + std::to_string(status) + "): " + shown_body(body);
  }
  const auto effect = reply.find("estimatedBPEffect");
  // A missing or non-numeric estimate is shown as "0.0000".
  const double estimated = effect != reply.end() && effect->is_number() ? effect->get<double>() : 0.0;
  return "[order] pre-check (" + std::to_string(status) + "): resultingBP=" + fixed_point(resulting->get<double>(), 2) +
         ", estimatedBPEffect=" + fixed_point(estimated, 4) +
         ", PDT=" + (potential_day_trader(reply) ? "true" : "false");
}

}  // namespace kestrune::dxtrade
