#include "trading/placed_order_id.h"

#include <algorithm>

#include "model/lenient_value.h"
#include "model/text_reader.h"

namespace kestrune::trading {
namespace {

std::optional<std::string> numbered_order(std::string_view reply) {
  constexpr std::string_view head = "Order ";
  constexpr std::string_view tail = " submitted";
  if (!reply.starts_with(head) || !reply.ends_with(tail)) return std::nullopt;
  const std::string_view number = reply.substr(head.size(), reply.size() - head.size() - tail.size());
  const bool digits = !number.empty() && std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; });
  return digits ? std::optional<std::string>(number) : std::nullopt;
}

}  // namespace

std::optional<std::string> placed_order_id(std::string_view reply) {
  const auto body = model::parse_json_text(reply);
  if (body && body->value.is_object()) {
    const auto id = body->value.find("orderId");
    return id == body->value.end() ? std::nullopt : model::lenient_text(*id);
  }
  return numbered_order(reply);
}

}  // namespace kestrune::trading
