// The decoders of ACCOUNTS, ACCOUNT_SWITCHED, ACCOUNT_METRICS, POSITIONS and INSTRUMENTS.
#include <optional>
#include <string>
#include <utility>

#include "dxtrade/push/dxtrade_account.h"
#include "dxtrade/push/message_decoders.h"
#include "model/record_reader.h"
#include "model/value_rules.h"

namespace kestrune::dxtrade::push {

namespace {

// Holds the single "allMetrics" member; when it stays empty, decode_account_metrics gives no
// message.
struct AccountMetricsBody {
  std::optional<model::AccountMetrics> all_metrics;
};

constexpr model::Field<AccountMetricsBody> account_metrics_body_fields[] = {
    model::field<&AccountMetricsBody::all_metrics, model::read_as<model::AccountMetrics>>("allMetrics"),
};
constexpr model::RecordTable<AccountMetricsBody> account_metrics_body_table{"AccountMetricsBody",
                                                                            account_metrics_body_fields};

// Reads no record, so it never fails: anything but a string "accountId" member gives "".
std::optional<WsMessage> account_switched_of(const nlohmann::json& body, const MessageInput&) {
  std::string account_id;
  if (body.is_object()) {
    // Only a string member is taken; a number or null accountId is not turned into text.
    const auto member = body.find("accountId");
    if (member != body.end() && member->is_string()) account_id = member->get<std::string>();
  }
  return message::AccountSwitched{std::move(account_id)};
}

}  // namespace

// Reads the body through AccountsBody's table, so any read error drops the whole message.
template <class Body>
std::optional<WsMessage> decode_accounts(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  auto read = AccountsBody::read(body, context);
  if (!read) return std::nullopt;
  return message::Accounts{std::move(*read)};
}

// The tree form calls the reader directly, since account_switched_of works on a JSON tree.
template <>
std::optional<WsMessage> decode_account_switched(const nlohmann::json& body, const MessageInput& input) {
  return account_switched_of(body, input);
}

// The document form hands the body and account_switched_of to decode_as_tree, so both forms share
// one reader.
template <>
std::optional<WsMessage> decode_account_switched(model::DocValue& body, const MessageInput& input) {
  return decode_as_tree(body, input, account_switched_of);
}

// Metrics that are missing or null are as unreadable as metrics of the wrong kind.
template <class Body>
std::optional<WsMessage> decode_account_metrics(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  auto read = model::read_record(body, context, account_metrics_body_table);
  if (!read || !read->all_metrics) return std::nullopt;
  // The account comes from the envelope's account text, not from the body.
  return message::AccountMetrics{std::string(input.account_text), std::move(*read->all_metrics)};
}

template <class Body>
std::optional<WsMessage> decode_positions(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  auto read = model::list_of<model::read_as<model::Position>>(body, context);
  if (!read) return std::nullopt;
  // Positions, like metrics, are tagged with the envelope's account text, and one bad position
  // fails the whole list.
  return message::Positions{std::string(input.account_text), std::move(*read)};
}

template <class Body>
std::optional<WsMessage> decode_instruments(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  auto read = model::list_of<model::read_as<model::Instrument>>(body, context);
  if (!read) return std::nullopt;
  // Instruments carry no account, so the account text is not used.
  return message::Instruments{std::move(*read)};
}

// The templates are defined only in this file, so each is instantiated here for both body forms:
// the parsed tree and the document value read in place.
template std::optional<WsMessage> decode_accounts(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_accounts(model::DocValue&, const MessageInput&);
template std::optional<WsMessage> decode_account_metrics(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_account_metrics(model::DocValue&, const MessageInput&);
template std::optional<WsMessage> decode_positions(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_positions(model::DocValue&, const MessageInput&);
template std::optional<WsMessage> decode_instruments(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_instruments(model::DocValue&, const MessageInput&);

}  // namespace kestrune::dxtrade::push
