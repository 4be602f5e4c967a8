/*
 * Gives each decoded push message the label it is counted under, by visiting the WsMessage variant
 * with Label. Label has one overload per kind. A known kind returns a fixed name equal to the
 * kind's name, and an Unknown message returns the server's type text.
 */
#include "dxtrade/push/ws_message.h"

namespace kestrune::dxtrade::push {

namespace {

// std::visit needs an overload for every alternative, so adding a kind to WsMessage without one
// here fails to compile.
struct Label {
  std::string_view operator()(const message::Accounts&) const { return "Accounts"; }
  std::string_view operator()(const message::AccountSwitched&) const { return "AccountSwitched"; }
  std::string_view operator()(const message::AccountMetrics&) const { return "AccountMetrics"; }
  std::string_view operator()(const message::Orders&) const { return "Orders"; }
  std::string_view operator()(const message::Positions&) const { return "Positions"; }
  std::string_view operator()(const message::Instruments&) const { return "Instruments"; }
  std::string_view operator()(const message::Quotes&) const { return "Quotes"; }
  std::string_view operator()(const message::Trades&) const { return "Trades"; }
  std::string_view operator()(const message::Summaries&) const { return "Summaries"; }
  std::string_view operator()(const message::ShortLocateDestinations&) const { return "ShortLocateDestinations"; }
  std::string_view operator()(const message::ShortLocateUpdate&) const { return "ShortLocateUpdate"; }
  std::string_view operator()(const message::ShortLocateOrders&) const { return "ShortLocateOrders"; }
  std::string_view operator()(const message::DefaultRoutes&) const { return "DefaultRoutes"; }
  std::string_view operator()(const message::UserSettings&) const { return "UserSettings"; }
  std::string_view operator()(const message::Ladder&) const { return "Ladder"; }
  std::string_view operator()(const message::TimeAndSale&) const { return "TimeAndSale"; }
  std::string_view operator()(const message::OrderRejectReasons&) const { return "OrderRejectReasons"; }
  // The returned view points into msg_type, so it is valid only while this message lives and its
  // type text is unchanged; the other labels are string literals.
  std::string_view operator()(const message::Unknown& unknown) const { return unknown.msg_type; }
};

}  // namespace

// The message is taken by reference, so unlike ws_message_to_events this leaves it usable.
std::string_view message_label(const WsMessage& message) { return std::visit(Label{}, message); }

}  // namespace kestrune::dxtrade::push
