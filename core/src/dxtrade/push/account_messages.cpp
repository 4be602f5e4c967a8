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

struct AccountMetricsBody {
  std::optional<model::AccountMetrics> all_metrics;
};

constexpr model::Field<AccountMetricsBody> account_metrics_body_fields[] = {
    model::field<&AccountMetricsBody::all_metrics, model::AccountMetrics::read>("allMetrics"),
};
constexpr model::RecordTable<AccountMetricsBody> account_metrics_body_table{"AccountMetricsBody",
                                                                              account_metrics_body_fields};

}  // namespace

std::optional<WsMessage> decode_accounts(const nlohmann::json& body, const MessageInput&) {
  model::ReadContext context;
  auto read = AccountsBody::read(body, context);
  if (!read) return std::nullopt;
  return message::Accounts{std::move(*read)};
}

// Reads no record, so it never fails: anything but a string "accountId" member gives "".
std::optional<WsMessage> decode_account_switched(const nlohmann::json& body, const MessageInput&) {
  std::string account_id;
  if (body.is_object()) {
    const auto member = body.find("accountId");
    if (member != body.end() && member->is_string()) account_id = member->get<std::string>();
  }
  return message::AccountSwitched{std::move(account_id)};
}

// Metrics that are missing or null are as unreadable as metrics of the wrong kind.
std::optional<WsMessage> decode_account_metrics(const nlohmann::json& body, const MessageInput& input) {
  model::ReadContext context;
  auto read = model::read_record(body, context, account_metrics_body_table);
  if (!read || !read->all_metrics) return std::nullopt;
  return message::AccountMetrics{std::string(input.account_text), std::move(*read->all_metrics)};
}

std::optional<WsMessage> decode_positions(const nlohmann::json& body, const MessageInput& input) {
  model::ReadContext context;
  auto read = model::list_of<model::Position::read>(body, context);
  if (!read) return std::nullopt;
  return message::Positions{std::string(input.account_text), std::move(*read)};
}

std::optional<WsMessage> decode_instruments(const nlohmann::json& body, const MessageInput&) {
  model::ReadContext context;
  auto read = model::list_of<model::Instrument::read>(body, context);
  if (!read) return std::nullopt;
  return message::Instruments{std::move(*read)};
}

}  // namespace kestrune::dxtrade::push
