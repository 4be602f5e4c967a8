#include "ibkr/cancel_order.h"

#include <optional>
#include <variant>

#include "tws/notice_text.h"

namespace kestrune::ibkr {
namespace {

bool confirms_cancel(const tws::Reply& reply) {
  const auto* status = std::get_if<tws::OrderStatus>(&reply);
  return status != nullptr && (status->status == "Cancelled" || status->status == "ApiCancelled");
}

}  // namespace

broker::Result<std::string> cancel_and_confirm(TwsApi& client, std::int32_t order_id) {
  const std::string id_text = std::to_string(order_id);
  auto replies = client.cancel_order(order_id, "");
  if (!replies) return std::unexpected(broker::BrokerError::config("Failed to cancel order: " + replies.error().text));
  // TWS explains a refused cancel (unknown order, no longer cancellable) only in a notice.
  std::optional<std::string> last_notice;
  for (;;) {
    auto reply = (*replies)->next();
    if (!reply) {
      return std::unexpected(
          broker::BrokerError::config("Failed to cancel order: no cancel confirmation from TWS for order " + id_text +
                                      ": " + last_notice.value_or(reply.error().text)));
    }
    if (confirms_cancel(*reply)) return "Order " + id_text + " cancelled";
    if (const auto* notice = std::get_if<tws::ErrorNotice>(&*reply)) last_notice = tws::notice_text(*notice);
  }
}

}  // namespace kestrune::ibkr
