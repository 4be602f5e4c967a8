// Symbol search, instrument details, the account switch, and the requests that ask the
// server to push market data and order history.
#include "dxtrade/account_switch.h"
#include "dxtrade/dxtrade_broker.h"
#include "dxtrade/query_text.h"
#include "dxtrade/suggest_reply.h"
#include "model/text_reader.h"
#include "text/debug_text.h"
#include "text/json_writer.h"

namespace kestrune::dxtrade {
namespace {

// "{operation} HTTP {status} {body}", for a reply with an error status.
broker::BrokerError status_error(std::string_view operation, std::uint16_t status, std::string_view body) {
  return broker::BrokerError::http(std::string(operation) + " HTTP " + std::to_string(status) + " " +
                                   std::string(body));
}

// Status 400 or more: its status error with the whole body; otherwise the whole body read by
// `read`, or "{operation} parse error: {message} at line L column C".
template <class Record>
broker::Result<Record> read_lookup_reply(broker::Result<HttpReply> reply, std::string_view operation,
                                         model::ReadResult<Record> (*read)(const nlohmann::json&,
                                                                           model::ReadContext&)) {
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (is_error_status(reply->status)) return std::unexpected(status_error(operation, reply->status, reply->body));
  auto record = model::read_json_text(reply->body, read);
  if (!record) {
    return std::unexpected(
        broker::BrokerError::http(std::string(operation) + " parse error: " + record.error().message));
  }
  return std::move(*record);
}

// The server answers subscriptions and history requests on the push channel; their replies,
// refusals and failures alike, tell the caller nothing.
void send_ignoring_reply(const DxTradeSession& session, HttpMethod method, std::string_view url,
                         std::string_view body) {
  (void)session.request(method, url, body);
}

using ListWriter = void (*)(text::JsonWriter& out, const std::vector<std::string>& symbols);

void write_symbols(text::JsonWriter& out, const std::vector<std::string>& symbols) {
  out.begin_array();
  for (const auto& symbol : symbols) out.string(symbol);
  out.end_array();
}

// Each symbol twice: its order book, then its composite regional book.
void depth_subscription_items(text::JsonWriter& out, const std::vector<std::string>& symbols) {
  out.begin_array();
  for (const auto& symbol : symbols) {
    for (const char* model_filter : {"ORDER", "COMPOSITE_REGIONAL"}) {
      out.begin_object().key("modelFilter").string(model_filter).key("symbol").string(symbol).end_object();
    }
  }
  out.end_array();
}

std::string add_remove_body(const std::vector<std::string>& add, const std::vector<std::string>& remove,
                            ListWriter write_list) {
  std::string body;
  text::JsonWriter out(body);
  out.begin_object().key("symbolsToAdd");
  write_list(out, add);
  out.key("symbolsToRemove");
  write_list(out, remove);
  out.end_object();
  return body;
}

}  // namespace

broker::Result<std::vector<broker::SymbolSuggestion>> DxTradeBroker::search_symbol(const std::string& query) {
  const std::string search_url = url("/api/suggest/multiasset?text=" + encode_query_value(query) +
                                     "&instrumentTypes=STOCK&instrumentTypes=ETF&groupBy=NONE");
  auto reply =
      read_lookup_reply(m_session.request(HttpMethod::Get, search_url, {}), "search_symbol", &MultiAssetRoot::read);
  if (!reply) return std::unexpected(std::move(reply.error()));
  std::vector<broker::SymbolSuggestion> suggestions;
  suggestions.reserve(reply->root.suggests.size());
  for (auto& suggest : reply->root.suggests) suggestions.push_back(suggestion_from_wire(std::move(suggest)));
  return suggestions;
}

broker::Result<model::Instrument> DxTradeBroker::get_instrument_info(const std::string& symbol) {
  const std::string info_url =
      url("/api/instruments/info?symbol=" + encode_query_value(symbol) + "&timezoneOffset=-300&withExDividends=true");
  return read_lookup_reply(m_session.request(HttpMethod::Get, info_url, {}), "get_instrument_info",
                           &model::Instrument::read);
}

broker::Result<void> DxTradeBroker::switch_account(const std::string& account_id) {
  // The jar stays locked for the whole switch, so requests of other threads wait and then
  // carry the cookies of the new account's session.
  auto reply = m_session.cookie_jar->with_cookies([&](CookieMap& cookies) {
    return auth::switch_account(*m_session.agent, m_session.base_url, m_session.csrf_token, account_id, cookies);
  });
  if (!reply) return std::unexpected(std::move(reply.error()));
  // A refused switch leaves the session on its account, so orders must keep going there.
  // The body is the server's text and may hold anything, line breaks included.
  if (is_error_status(reply->status)) {
    return std::unexpected(status_error("switch_account", reply->status, text::line_safe(reply->body)));
  }
  m_account_id->set(account_id);
  return {};
}

broker::Result<void> DxTradeBroker::subscribe_quotes(const std::vector<std::string>& symbols) {
  std::string instruments;
  text::JsonWriter out(instruments);
  out.begin_object().key("instruments");
  write_symbols(out, symbols);
  out.end_object();
  send_ignoring_reply(m_session, HttpMethod::Put, url("/api/instruments/subscribeInstrumentSymbols"), instruments);
  send_ignoring_reply(m_session, HttpMethod::Put, url("/api/marketdata"), add_remove_body(symbols, {}, write_symbols));
  return {};
}

broker::Result<void> DxTradeBroker::subscribe_depth(const std::vector<std::string>& add,
                                                    const std::vector<std::string>& remove) {
  send_ignoring_reply(m_session, HttpMethod::Put, url("/api/marketdepth"),
                      add_remove_body(add, remove, depth_subscription_items));
  return {};
}

broker::Result<void> DxTradeBroker::subscribe_time_and_sales(const std::vector<std::string>& add,
                                                             const std::vector<std::string>& remove) {
  send_ignoring_reply(m_session, HttpMethod::Put, url("/api/timeandsale"), add_remove_body(add, remove, write_symbols));
  return {};
}

broker::Result<void> DxTradeBroker::request_order_history(std::int64_t from_ms, std::int64_t to_ms) {
  send_ignoring_reply(
      m_session, HttpMethod::Post,
      url("/api/orders/historyToOrders?from=" + std::to_string(from_ms) + "&to=" + std::to_string(to_ms)), {});
  return {};
}

}  // namespace kestrune::dxtrade
