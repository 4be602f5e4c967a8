#pragma once
// The replies our client reads, decoded from a message's fields at a server version. Only the
// fields the IBKR adapter uses are kept; the rest of a frame is skipped.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrune::tws {

namespace message_id {
// Incoming.
inline constexpr int order_status = 3;
inline constexpr int error = 4;
inline constexpr int open_order = 5;
inline constexpr int next_valid_id = 9;
inline constexpr int contract_data = 10;
inline constexpr int execution_data = 11;
inline constexpr int managed_accounts = 15;
inline constexpr int contract_data_end = 52;
inline constexpr int open_order_end = 53;
inline constexpr int commission_report = 59;
inline constexpr int position = 61;
inline constexpr int position_end = 62;
inline constexpr int account_summary = 63;
inline constexpr int account_summary_end = 64;
inline constexpr int symbol_samples = 79;
inline constexpr int pnl = 94;
}  // namespace message_id

struct ErrorNotice {
  std::int64_t id = -1;  // request id, order id, or -1 for the connection
  int code = 0;
  std::string message;
  friend bool operator==(const ErrorNotice&, const ErrorNotice&) = default;
};

struct ManagedAccounts {
  std::vector<std::string> accounts;
  friend bool operator==(const ManagedAccounts&, const ManagedAccounts&) = default;
};

struct NextValidId {
  std::int64_t order_id = 0;
  friend bool operator==(const NextValidId&, const NextValidId&) = default;
};

struct OrderStatus {
  std::int64_t order_id = 0;
  std::string status;
  std::optional<double> filled;
  std::optional<double> remaining;
  std::optional<double> average_fill_price;
  std::int64_t perm_id = 0;
  std::int64_t parent_id = 0;
  std::optional<double> last_fill_price;
  std::int64_t client_id = 0;
  std::string why_held;
  friend bool operator==(const OrderStatus&, const OrderStatus&) = default;
};

struct OpenOrder {
  std::int64_t order_id = 0;
  std::int64_t con_id = 0;
  std::string symbol;
  std::string sec_type;
  std::string exchange;
  std::string currency;
  std::string local_symbol;
  std::string action;
  std::optional<double> total_quantity;
  std::string order_type;
  std::optional<double> limit_price;
  std::optional<double> aux_price;
  std::string tif;
  std::string account;
  std::int64_t client_id = 0;
  std::int64_t perm_id = 0;
  std::string status;
  friend bool operator==(const OpenOrder&, const OpenOrder&) = default;
};

struct OpenOrderEnd {
  friend bool operator==(const OpenOrderEnd&, const OpenOrderEnd&) = default;
};

struct Position {
  std::string account;
  std::int64_t con_id = 0;
  std::string symbol;
  std::string sec_type;
  std::string exchange;
  std::string currency;
  std::string local_symbol;
  std::optional<double> quantity;
  std::optional<double> average_cost;
  friend bool operator==(const Position&, const Position&) = default;
};

struct PositionEnd {
  friend bool operator==(const PositionEnd&, const PositionEnd&) = default;
};

struct AccountSummaryRow {
  std::int64_t request_id = 0;
  std::string account;
  std::string tag;
  std::string value;
  std::string currency;
  friend bool operator==(const AccountSummaryRow&, const AccountSummaryRow&) = default;
};

struct AccountSummaryEnd {
  std::int64_t request_id = 0;
  friend bool operator==(const AccountSummaryEnd&, const AccountSummaryEnd&) = default;
};

struct Pnl {
  std::int64_t request_id = 0;
  std::optional<double> daily;
  std::optional<double> unrealized;  // absent below server 129
  std::optional<double> realized;    // absent below server 135
  friend bool operator==(const Pnl&, const Pnl&) = default;
};

struct SymbolSample {
  std::int64_t con_id = 0;
  std::string symbol;
  std::string sec_type;
  std::string primary_exchange;
  std::string currency;
  std::vector<std::string> derivative_sec_types;
  std::string description;  // from server 176
  std::string issuer_id;    // from server 176
  friend bool operator==(const SymbolSample&, const SymbolSample&) = default;
};

struct SymbolSamples {
  std::int64_t request_id = 0;
  std::vector<SymbolSample> samples;
  friend bool operator==(const SymbolSamples&, const SymbolSamples&) = default;
};

struct ContractDetails {
  std::int64_t request_id = 0;
  std::string symbol;
  std::string sec_type;
  std::string exchange;
  std::string currency;
  std::string local_symbol;
  std::string market_name;
  std::string trading_class;
  std::int64_t con_id = 0;
  std::optional<double> min_tick;
  std::string multiplier;
  std::string long_name;
  std::string primary_exchange;
  std::string time_zone_id;
  std::string trading_hours;
  friend bool operator==(const ContractDetails&, const ContractDetails&) = default;
};

struct ContractDetailsEnd {
  std::int64_t request_id = 0;
  friend bool operator==(const ContractDetailsEnd&, const ContractDetailsEnd&) = default;
};

// One execution of an order. TWS sends those of this client's orders unasked, with request
// id -1, as they happen.
struct ExecutionData {
  std::int64_t request_id = -1;
  std::int64_t order_id = 0;
  std::int64_t con_id = 0;  // 0 below message version 5
  std::string symbol;
  std::string sec_type;
  std::string exchange{};
  std::string currency{};
  std::string local_symbol;
  std::string execution_id;
  std::string time;
  std::string account;
  std::string side;  // "BOT" or "SLD"
  std::optional<double> shares;
  std::int64_t perm_id = 0;
  // The order's filled quantity with this execution; absent below message version 6.
  std::optional<double> cumulative_quantity;
  friend bool operator==(const ExecutionData&, const ExecutionData&) = default;
};
// Recognised so it reaches the order-update stream; its fields are not used.
struct CommissionReport {
  friend bool operator==(const CommissionReport&, const CommissionReport&) = default;
};

using Reply = std::variant<ErrorNotice, ManagedAccounts, NextValidId, OrderStatus, OpenOrder, OpenOrderEnd, Position,
                           PositionEnd, AccountSummaryRow, AccountSummaryEnd, Pnl, SymbolSamples, ContractDetails,
                           ContractDetailsEnd, ExecutionData, CommissionReport>;

// A message that could not be read: its id and, when it carries one that could be read, the
// request it answers, so that only that request is ended.
struct MalformedMessage {
  int message_id = 0;
  std::optional<std::int64_t> request_id;
};

// The reply in one frame's payload; nothing for a message id we do not use.
std::expected<std::optional<Reply>, MalformedMessage> decode_reply(int server_version, std::string_view payload);

}  // namespace kestrune::tws
