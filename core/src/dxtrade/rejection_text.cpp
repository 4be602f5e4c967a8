#include "dxtrade/rejection_text.h"

#include <nlohmann/json.hpp>

namespace kestrune::dxtrade {
namespace {

std::optional<std::string> non_empty_string(const nlohmann::json& reply, std::string_view name) {
  const auto member = reply.find(name);
  if (member == reply.end() || !member->is_string() || member->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return member->get<std::string>();
}

}  // namespace

std::optional<std::string> rejection_text(std::string_view body, std::string_view context) {
  const auto reply = nlohmann::json::parse(body, nullptr, false);
  if (reply.is_discarded()) return std::nullopt;
  auto message = non_empty_string(reply, "message");
  if (!message) message = non_empty_string(reply, "error");
  if (!message) return std::nullopt;
  return "REJECTED: " + std::string(context) + " rejected by broker (" + *message + ")";
}

}  // namespace kestrune::dxtrade
