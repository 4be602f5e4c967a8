#include "ibkr/cancel_order.h"

#include <optional>
#include <variant>

#include "tws/information_notice.h"
#include "tws/notice_text.h"

namespace kestrune::ibkr {
namespace {

bool confirms_cancel(const tws::Reply& reply) {
  const auto* status = std::get_if<tws::OrderStatus>(&reply);
  return status != nullptr && (status->status == "Cancelled" || status->status == "ApiCancelled");
}

// TWS's "Order Canceled" notice goes with a cancel that worked, its status follows; an
// order message (399) only warns.
constexpr int order_cancelled = 202;
constexpr int order_message = 399;

// A notice that TWS will not cancel the order (unknown order, no longer cancellable).
bool refuses_cancel(const tws::ErrorNotice& notice) {
  return notice.code != order_cancelled && notice.code != order_message && !tws::is_information(notice);
}

}  // namespace

broker::Result<std::string> cancel_and_confirm(TwsApi& client, std::int32_t order_id) {
  const std::string id_text = std::to_string(order_id);
  auto replies = client.cancel_order(order_id, "");
  if (!replies) return std::unexpected(broker::BrokerError::config("Failed to cancel order: " + replies.error().text));
  // Kept for the error when the replies end unconfirmed.
  std::optional<std::string> last_notice;
  for (;;) {
    auto reply = (*replies)->next();
    if (!reply) {
      return std::unexpected(
          broker::BrokerError::config("Failed to cancel order: no cancel confirmation from TWS for order " + id_text +
                                      ": " + last_notice.value_or(reply.error().text)));
    }
    if (confirms_cancel(*reply)) return "Order " + id_text + " cancelled";
    if (const auto* notice = std::get_if<tws::ErrorNotice>(&*reply)) {
      // TWS's own reason, shown as it gave it: nothing is wrong with the configuration.
      if (refuses_cancel(*notice)) {
        return std::unexpected(broker::BrokerError::refused("Failed to cancel order: " + tws::notice_text(*notice)));
      }
      last_notice = tws::notice_text(*notice);
    }
  }
}

}  // namespace kestrune::ibkr
