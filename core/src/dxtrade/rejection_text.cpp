/*
 * Pulls a broker's rejection message out of a JSON reply body and wraps it with the context of the
 * request.
 */
#include "dxtrade/rejection_text.h"

#include "model/text_reader.h"

namespace kestrune::dxtrade {
namespace {

std::optional<std::string> non_empty_string(const nlohmann::json& reply, std::string_view name) {
  const auto member = reply.find(name);
  // A missing member, a non-string value and an empty string all count as absent, so an empty
  // "message" falls back to "error".
  if (member == reply.end() || !member->is_string() || member->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return member->get<std::string>();
}

}  // namespace

std::optional<std::string> rejection_text(std::string_view body, std::string_view context) {
  const auto parsed = model::parse_json_text(body);
  // A body that is not JSON yields no rejection text.
  if (!parsed) return std::nullopt;
  auto message = non_empty_string(parsed->value, "message");
  if (!message) message = non_empty_string(parsed->value, "error");
  if (!message) return std::nullopt;
  return "REJECTED: " + std::string(context) + " rejected by broker (" + *message + ")";
}

}  // namespace kestrune::dxtrade
