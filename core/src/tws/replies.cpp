#include "tws/replies.h"

#include <cstdint>
#include <limits>

#include "tws/fields.h"
#include "tws/frame.h"
#include "tws/server_version.h"
#include "tws/unicode_escape.h"

namespace kestrune::tws {

namespace {

namespace sv = server_version;

std::string unescaped_from(int version, std::string text) {
  return version >= sv::encode_msg_ascii7 ? unescape_unicode(text) : text;
}

ErrorNotice read_error(FieldReader& in, int version) {
  ErrorNotice notice;
  in.skip();  // message version
  notice.id = in.integer();
  notice.code = static_cast<int>(in.integer());
  notice.message = unescaped_from(version, in.text());
  return notice;
}

// Order ids are 32-bit: an id beyond that range could be placed but never cancelled.
NextValidId read_next_valid_id(FieldReader& in) {
  const std::int64_t id = in.integer();
  if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max()) in.fail();
  return NextValidId{id};
}

ManagedAccounts read_managed_accounts(FieldReader& in) {
  in.skip();
  ManagedAccounts reply;
  const std::string list = in.text();
  std::string_view rest = list;
  // TWS may end the list with a comma; empty pieces are no accounts.
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const auto piece = rest.substr(0, comma);
    if (!piece.empty()) reply.accounts.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return reply;
}

OrderStatus read_order_status(FieldReader& in, int version) {
  if (version < sv::market_cap_price) in.skip();
  OrderStatus status;
  status.order_id = in.integer();
  status.status = in.text();
  status.filled = in.number();
  status.remaining = in.number();
  status.average_fill_price = in.number();
  status.perm_id = in.integer_or_zero();
  status.parent_id = in.integer_or_zero();
  status.last_fill_price = in.number();
  status.client_id = in.integer_or_zero();
  status.why_held = in.text();
  return status;
}

// Skips `count` groups of `width` fields, refusing a count larger than what is left.
void skip_groups(FieldReader& in, std::int64_t count, std::size_t width) {
  if (count < 0 || static_cast<std::uint64_t>(count) * width > in.remaining()) {
    in.skip(in.remaining() + 1);
    return;
  }
  in.skip(static_cast<std::size_t>(count) * width);
}

OpenOrder read_open_order(FieldReader& in, int version) {
  if (version < sv::order_container) in.skip();
  OpenOrder order;
  order.order_id = in.integer();
  order.con_id = in.integer_or_zero();
  order.symbol = in.text();
  order.sec_type = in.text();
  in.skip(4);  // last trade date, strike, right, multiplier
  order.exchange = in.text();
  order.currency = in.text();
  order.local_symbol = in.text();
  in.skip();  // trading class
  order.action = in.text();
  order.total_quantity = in.number();
  order.order_type = in.text();
  order.limit_price = in.number();
  order.aux_price = in.number();
  order.tif = in.text();
  in.skip();  // oca group
  order.account = in.text();
  in.skip(3);  // open/close, origin, order ref
  order.client_id = in.integer_or_zero();
  order.perm_id = in.integer_or_zero();
  // outside RTH, hidden, discretionary amount, good after time, shares allocation, FA group,
  // method, percentage, profile
  in.skip(9);
  if (version >= sv::models_support) in.skip();
  // good till date, rule 80A … volatility, volatility type
  in.skip(26);
  const std::string delta_neutral_order_type = in.text();
  in.skip();
  if (!delta_neutral_order_type.empty()) in.skip(8);
  // continuous update, reference price type, trail stop price, trailing percent, basis
  // points, basis points type, combo legs description
  in.skip(7);
  skip_groups(in, in.integer_or_zero(), 8);  // combo legs
  skip_groups(in, in.integer_or_zero(), 1);  // order combo legs
  skip_groups(in, in.integer_or_zero(), 2);  // smart combo routing parameters
  in.skip(2);                                // scale init and subsequent level sizes
  const auto scale_increment = in.number();
  if (scale_increment && *scale_increment > 0) in.skip(7);
  if (!in.text().empty()) in.skip();  // hedge type, then its parameter
  in.skip(4);                         // opt out of smart routing, clearing account and intent, not held
  if (in.boolean()) in.skip(3);       // delta-neutral contract
  if (!in.text().empty()) skip_groups(in, in.integer_or_zero(), 2);  // algo strategy and parameters
  in.skip(2);                                                        // solicited, what-if
  order.status = in.text();
  return order;
}

Position read_position(FieldReader& in) {
  in.skip();
  Position position;
  position.account = in.text();
  position.con_id = in.integer_or_zero();
  position.symbol = in.text();
  position.sec_type = in.text();
  in.skip(4);  // last trade date, strike, right, multiplier
  position.exchange = in.text();
  position.currency = in.text();
  position.local_symbol = in.text();
  in.skip();  // trading class
  position.quantity = in.number();
  position.average_cost = in.number();
  return position;
}

AccountSummaryRow read_account_summary(FieldReader& in) {
  in.skip();
  AccountSummaryRow row;
  row.request_id = in.integer();
  row.account = in.text();
  row.tag = in.text();
  row.value = in.text();
  row.currency = in.text();
  return row;
}

Pnl read_pnl(FieldReader& in, int version) {
  Pnl pnl;
  pnl.request_id = in.integer();
  pnl.daily = in.number();
  if (version >= sv::unrealized_pnl) pnl.unrealized = in.number();
  if (version >= sv::realized_pnl) pnl.realized = in.number();
  return pnl;
}

SymbolSamples read_symbol_samples(FieldReader& in, int version) {
  SymbolSamples reply;
  reply.request_id = in.integer();
  const std::int64_t count = in.integer();
  const std::size_t smallest = version >= sv::bond_issuer_id ? 8 : 6;
  if (count < 0 || static_cast<std::uint64_t>(count) * smallest > in.remaining()) {
    in.skip(in.remaining() + 1);
    return reply;
  }
  for (std::int64_t i = 0; i < count && in.ok(); ++i) {
    SymbolSample sample;
    sample.con_id = in.integer();
    sample.symbol = in.text();
    sample.sec_type = in.text();
    sample.primary_exchange = in.text();
    sample.currency = in.text();
    const std::int64_t derivatives = in.integer();
    if (derivatives < 0 || static_cast<std::uint64_t>(derivatives) > in.remaining()) {
      in.skip(in.remaining() + 1);
      break;
    }
    for (std::int64_t j = 0; j < derivatives; ++j) sample.derivative_sec_types.push_back(in.text());
    if (version >= sv::bond_issuer_id) {
      sample.description = in.text();
      sample.issuer_id = in.text();
    }
    reply.samples.push_back(std::move(sample));
  }
  return reply;
}

ContractDetails read_contract_details(FieldReader& in, int version) {
  if (version < sv::size_rules) in.skip();
  ContractDetails details;
  details.request_id = in.integer();
  details.symbol = in.text();
  details.sec_type = in.text();
  in.skip(3);  // last trade date or contract month, strike, right
  details.exchange = in.text();
  details.currency = in.text();
  details.local_symbol = in.text();
  details.market_name = in.text();
  details.trading_class = in.text();
  details.con_id = in.integer_or_zero();
  details.min_tick = in.number();
  if (version >= sv::md_size_multiplier && version < sv::size_rules) in.skip();
  details.multiplier = in.text();
  in.skip(4);  // order types, valid exchanges, price magnifier, underlying contract id
  details.long_name = unescaped_from(version, in.text());
  details.primary_exchange = in.text();
  in.skip(4);  // contract month, industry, category, subcategory
  details.time_zone_id = in.text();
  details.trading_hours = in.text();
  return details;
}

// Below server 136 the message carries its own version, which decides the fields up to the
// economic value; from 136 on every one of them is sent.
ExecutionData read_execution_data(FieldReader& in, int version) {
  const std::int64_t message_version = version < sv::last_liquidity ? in.integer() : version;
  ExecutionData data;
  if (message_version >= 7) data.request_id = in.integer();
  data.order_id = in.integer();
  if (message_version >= 5) data.con_id = in.integer_or_zero();
  data.symbol = in.text();
  data.sec_type = in.text();
  in.skip(3);                           // last trade date, strike, right
  if (message_version >= 9) in.skip();  // multiplier
  data.exchange = in.text();
  data.currency = in.text();
  data.local_symbol = in.text();
  if (message_version >= 10) in.skip();  // trading class
  data.execution_id = in.text();
  data.time = in.text();
  data.account = in.text();
  in.skip();  // exchange
  data.side = in.text();
  data.shares = in.number();
  in.skip();  // price
  if (message_version >= 2) data.perm_id = in.integer_or_zero();
  if (message_version >= 3) in.skip();  // client id
  if (message_version >= 4) in.skip();  // liquidation
  if (message_version >= 6) {
    data.cumulative_quantity = in.number();
    in.skip();  // average price
  }
  if (message_version >= 8) in.skip();           // order ref
  if (message_version >= 9) in.skip(2);          // economic value rule and multiplier
  if (version >= sv::models_support) in.skip();  // model code
  if (version >= sv::last_liquidity) in.skip();  // last liquidity
  return data;
}

std::optional<Reply> read_reply(int id, FieldReader& in, int version) {
  namespace m = message_id;
  switch (id) {
    case m::error:
      return read_error(in, version);
    case m::managed_accounts:
      return read_managed_accounts(in);
    case m::next_valid_id:
      in.skip();
      return read_next_valid_id(in);
    case m::order_status:
      return read_order_status(in, version);
    case m::open_order:
      return read_open_order(in, version);
    case m::open_order_end:
      return OpenOrderEnd{};
    case m::position:
      return read_position(in);
    case m::position_end:
      return PositionEnd{};
    case m::account_summary:
      return read_account_summary(in);
    case m::account_summary_end:
      in.skip();
      return AccountSummaryEnd{in.integer()};
    case m::pnl:
      return read_pnl(in, version);
    case m::symbol_samples:
      return read_symbol_samples(in, version);
    case m::contract_data:
      return read_contract_details(in, version);
    case m::contract_data_end:
      in.skip();
      return ContractDetailsEnd{in.integer()};
    case m::execution_data:
      return read_execution_data(in, version);
    case m::commission_report:
      return CommissionReport{};
    default:
      return std::nullopt;
  }
}

// Where the request (or order) id sits in a message, for ending only its request when the
// rest cannot be read.
std::optional<std::size_t> request_id_field(int id, int version) {
  namespace m = message_id;
  switch (id) {
    case m::error:
    case m::account_summary:
    case m::account_summary_end:
    case m::contract_data_end:
      return 2;
    case m::pnl:
    case m::symbol_samples:
      return 1;
    case m::contract_data:
      return version < sv::size_rules ? 2 : 1;
    case m::order_status:
      return version < sv::market_cap_price ? 2 : 1;
    case m::open_order:
      return version < sv::order_container ? 2 : 1;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::expected<std::optional<Reply>, MalformedMessage> decode_reply(int server_version, std::string_view payload) {
  const auto fields = split_fields(payload);
  if (fields.empty()) return std::unexpected(MalformedMessage{});
  const auto id = parse_integer(fields[0]);
  if (!id || *id < 0 || *id > 1'000'000) return std::unexpected(MalformedMessage{});
  std::vector<std::string_view> rest(fields.begin() + 1, fields.end());
  FieldReader in(rest);
  auto reply = read_reply(static_cast<int>(*id), in, server_version);
  if (in.ok()) return reply;
  MalformedMessage malformed{static_cast<int>(*id), std::nullopt};
  if (const auto at = request_id_field(malformed.message_id, server_version); at && *at < fields.size()) {
    malformed.request_id = parse_integer(fields[*at]);
  }
  return std::unexpected(malformed);
}

}  // namespace kestrune::tws
