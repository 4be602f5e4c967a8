/*
 * Simulates a broker on top of the fake dxTrade server. HTTP routes place and cancel orders, close
 * positions, subscribe to quotes, issue and answer locates and look up symbols, while a background
 * thread steps prices, fills due orders and moves locates through quote and expiry. One mutex
 * guards orders, locates, the book, subscriptions and push connections: handlers take it after
 * checking their input, and the thread holds it except while waiting on m_wake. Every change is
 * broadcast as a frame to each open push connection, and a new connection first gets a snapshot of
 * the whole state.
 */
#include "demo_market/demo_market.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "demo_market/demo_symbols.h"
#include "demo_market/market_wire.h"
#include "demo_market/query_value.h"
#include "fake_dxtrade/push_connection.h"
#include "fake_dxtrade/push_routes.h"

namespace kestrune::demo_market {
namespace {

using nlohmann::json;

constexpr double opening_cash = 25'000.0;
// What each locate costs per share, by borrow status.
constexpr double easy_locate_rate = 0.005;
constexpr double hard_locate_rate = 0.03;
// Types ending in LIMIT need a limit price and types starting with STOP need a stop price;
// place_order enforces both.
constexpr std::string_view order_types[] = {"MARKET", "LIMIT", "STOP_MARKET", "STOP_LIMIT"};

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The client sees a JSON body with the message and status 400 unless told otherwise.
fake_dxtrade::FakeReply refusal(const std::string& message, unsigned status = 400) {
  return fake_dxtrade::FakeReply::json(json{{"message", message}}.dump(), status);
}

// A missing or non-numeric member gives nothing, so a caller can tell an absent price from a zero
// one.
std::optional<double> number_member(const json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

// A missing or non-string member gives empty text, which the later symbol and type checks refuse.
std::string text_member(const json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Accepts only text that is a whole base-10 integer: "12" gives 12, while "12x", empty text or a
// value beyond the 64-bit range give nothing.
std::optional<std::int64_t> whole_number(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

}  // namespace

// The opening positions are bought from the 25,000 of cash before the earlier orders and routes
// are added, and the thread starts last, once every member it reads is set.
DemoMarket::DemoMarket(fake_dxtrade::FakeDxTradeOptions options, DemoMarketSettings settings)
    : m_settings(settings), m_prices(settings.seed), m_book(opening_cash), m_fake(std::move(options)) {
  // The account opens with a long position bought at the opening prices.
  for (const auto& [symbol, quantity] : {std::pair{"AAPL", 100.0}, std::pair{"MSFT", 20.0}}) {
    const auto demo = *find_demo_symbol(symbol);
    m_book.apply_fill(symbol, demo.instrument_id, quantity, demo.opening_price);
  }
  add_earlier_orders();
  add_routes();
  m_thread = std::thread([this] { run(); });
}

// m_stopping is set under the mutex and the thread is woken, so run leaves its wait; joining it
// before the members are destroyed keeps the thread from touching them afterwards.
DemoMarket::~DemoMarket() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

std::int64_t DemoMarket::order_versions() {
  std::lock_guard lock(m_mutex);
  return m_order_versions;
}

double DemoMarket::held(std::string_view symbol) {
  std::lock_guard lock(m_mutex);
  const BookPosition* position = m_book.position(symbol);
  return position ? position->quantity : 0.0;
}

// Buys of one share far below the opening price, each cancelled soon after it was placed.
void DemoMarket::add_earlier_orders() {
  const auto& symbols = demo_symbols();
  const std::int64_t placed_ms = now_ms();
  // The symbols are used in turn: with 3 symbols and 5 orders they are 0, 1, 2, 0, 1.
  for (std::size_t n = 0; n < m_settings.earlier_orders; ++n) {
    const DemoSymbol& symbol = symbols[n % symbols.size()];
    DemoOrder order;
    order.id = m_next_order_id++;
    order.symbol = symbol.symbol;
    order.instrument_id = symbol.instrument_id;
    order.type = "LIMIT";
    order.quantity = 1.0;
    // Half the opening price rounded to cents: 150.25 gives round(7512.5) / 100 = 75.13.
    order.limit_price = std::round(symbol.opening_price * 50.0) / 100.0;
    order.time_in_force = "DAY";
    order.position_effect = "OPENING";
    order.status = "CANCELLED";
    order.version = 2;
    order.created_ms = placed_ms;
    order.modified_ms = placed_ms;
    m_orders.push_back(std::move(order));
  }
  m_order_versions = static_cast<std::int64_t>(m_orders.size());
}

void DemoMarket::add_routes() {
  // The fake's own connector is kept so that open_push, which now takes the connector path, can
  // still build the reply through it.
  m_connector = m_fake.connector();
  const auto on = [this](std::string method, std::string_view path,
                         FakeReply (DemoMarket::*handler)(const FakeRequest&)) {
    m_fake.route(std::move(method), std::string(path),
                 [this, handler](const FakeRequest& request) { return (this->*handler)(request); });
  };
  on("GET", fake_dxtrade::connector_path, &DemoMarket::open_push);
  on("POST", "/api/orders/single", &DemoMarket::place_order);
  on("DELETE", "/api/orders/cancel", &DemoMarket::cancel_order);
  on("POST", "/api/positions/close", &DemoMarket::close_position);
  on("PUT", "/api/marketdata", &DemoMarket::subscribe_quotes);
  on("POST", "/api/shortlocate/issue", &DemoMarket::issue_locate);
  on("POST", "/api/shortlocate/accept", &DemoMarket::accept_locate);
  on("POST", "/api/shortlocate/decline", &DemoMarket::decline_locate);
  on("GET", "/api/suggest/multiasset", &DemoMarket::search);
  on("GET", "/api/instruments/info", &DemoMarket::instrument_info);
}

// A connection that holds a session starts with the market as it stands, and from then on
// gets every change.
DemoMarket::FakeReply DemoMarket::open_push(const FakeRequest& request) {
  std::lock_guard lock(m_mutex);
  // Only a connector query with a session cookie gets the snapshot and is kept for broadcasts. The
  // mutex is held from snapshot to registration, so no broadcast can fall between them and the
  // connection misses no change.
  const bool live = fake_dxtrade::is_connector_query(request) && fake_dxtrade::has_session_cookie(request);
  if (live) m_fake.push_script(snapshot());
  FakeReply reply = m_connector(request);
  if (live && reply.push) m_connections.push_back(reply.push);
  return reply;
}

DemoMarket::FakeReply DemoMarket::place_order(const FakeRequest& request) {
  // Parsed without exceptions: invalid JSON gives a discarded value that is not an object and is
  // refused. Only the first leg is read.
  const json body = json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("legs") || !body["legs"].is_array() || body["legs"].empty() ||
      !body["legs"][0].is_object()) {
    return refusal("An order needs one leg");
  }
  const json& leg = body["legs"][0];
  const auto symbol = find_demo_symbol(text_member(leg, "symbol"));
  if (!symbol) return refusal("Unknown symbol " + text_member(leg, "symbol"));
  DemoOrder order;
  order.symbol = symbol->symbol;
  order.instrument_id = symbol->instrument_id;
  order.type = text_member(body, "orderType");
  order.quantity = number_member(body, "quantity").value_or(0.0);
  order.limit_price = number_member(body, "limitPrice");
  order.stop_price = number_member(body, "stopPrice");
  order.time_in_force = text_member(body, "timeInForce");
  order.position_effect = text_member(leg, "positionEffect");
  if (std::find(std::begin(order_types), std::end(order_types), order.type) == std::end(order_types)) {
    return refusal("Unknown order type " + order.type);
  }
  if (!std::isfinite(order.quantity) || order.quantity == 0.0) return refusal("The quantity must not be zero");
  // STOP_LIMIT needs both prices and MARKET neither, so a MARKET order carrying a limit price is
  // refused.
  if (order.type.ends_with("LIMIT") != order.limit_price.has_value() ||
      order.type.starts_with("STOP") != order.stop_price.has_value()) {
    return refusal("The prices do not match the order type " + order.type);
  }
  // The checks above need no lock; only the id and start_order touch shared state.
  std::lock_guard lock(m_mutex);
  order.id = m_next_order_id++;
  start_order(order);
  return FakeReply::json(json{{"orderId", order.id}}.dump());
}

DemoMarket::FakeReply DemoMarket::cancel_order(const FakeRequest& request) {
  // A missing or non-numeric id gives nothing, which matches no order and ends in 404.
  const auto id = whole_number(query_value(request.target, "orderChainId"));
  std::lock_guard lock(m_mutex);
  const auto found = std::find_if(m_orders.begin(), m_orders.end(), [&](const DemoOrder& o) { return o.id == id; });
  if (found == m_orders.end()) return refusal("No such order", 404);
  // Only a working order can be cancelled; any other is refused with its current status.
  if (!found->working()) return refusal("Order " + std::to_string(found->id) + " is " + found->status);
  found->status = "CANCELLED";
  ++found->version;
  // Both the order's own version and the market-wide count move on each change.
  ++m_order_versions;
  found->modified_ms = now_ms();
  broadcast(account_frame());
  return FakeReply::json("{}");
}

// The whole position goes at the market, as an order of its own.
DemoMarket::FakeReply DemoMarket::close_position(const FakeRequest& request) {
  const json body = json::parse(request.body, nullptr, false);
  // A missing or malformed positionKey gives an empty symbol, which is refused as having no
  // position.
  const std::string symbol = body.is_object() && body.contains("positionKey") && body["positionKey"].is_object()
                                 ? text_member(body["positionKey"], "symbol")
                                 : std::string();
  std::lock_guard lock(m_mutex);
  const BookPosition* position = m_book.position(symbol);
  if (!position) return refusal("No position in " + symbol);
  DemoOrder order;
  order.id = m_next_order_id++;
  order.symbol = position->symbol;
  order.instrument_id = position->instrument_id;
  order.type = "MARKET";
  // The opposite of the held quantity, so once the fill comes, apply_fill brings the position to
  // zero and removes it.
  order.quantity = -position->quantity;
  order.time_in_force = "DAY";
  order.position_effect = "CLOSING";
  start_order(order);
  return FakeReply::json("{}");
}

// Symbols added start ticking with a quote straight away; unknown ones are ignored.
DemoMarket::FakeReply DemoMarket::subscribe_quotes(const FakeRequest& request) {
  const json body = json::parse(request.body, nullptr, false);
  const auto symbols_of = [&](const char* name) {
    std::set<std::string, std::less<>> symbols;
    if (!body.is_object() || !body.contains(name) || !body[name].is_array()) return symbols;
    for (const auto& symbol : body[name]) {
      if (symbol.is_string() && find_demo_symbol(symbol.get<std::string>())) symbols.insert(symbol.get<std::string>());
    }
    return symbols;
  };
  // Read before the lock, since it touches only the body and the symbol table. Removals run before
  // adds, so a symbol in both lists stays subscribed, and only the added symbols get an immediate
  // quote frame.
  const auto added = symbols_of("symbolsToAdd");
  std::lock_guard lock(m_mutex);
  for (const auto& symbol : symbols_of("symbolsToRemove")) m_subscribed.erase(symbol);
  m_subscribed.insert(added.begin(), added.end());
  if (!added.empty()) broadcast(quotes_frame(added));
  return FakeReply::json("{}");
}

DemoMarket::FakeReply DemoMarket::search(const FakeRequest& request) {
  const std::string text = query_value(request.target, "text").value_or("");
  json suggests = json::array();
  for (const auto& symbol : demo_symbols()) {
    // Empty text matches nothing; the match is a case-sensitive prefix, so "MS" finds MSFT.
    if (!text.empty() && symbol.symbol.starts_with(text)) {
      suggests.push_back({{"id", symbol.instrument_id},
                          {"name", symbol.symbol},
                          {"description", symbol.description},
                          {"type", "STOCK"}});
    }
  }
  return FakeReply::json(json{{"root", {{"suggests", suggests}}}}.dump());
}

DemoMarket::FakeReply DemoMarket::instrument_info(const FakeRequest& request) {
  const std::string text = query_value(request.target, "symbol").value_or("");
  const auto symbol = find_demo_symbol(text);
  if (!symbol) return refusal("Unknown symbol " + text, 404);
  return FakeReply::json(instrument_info_body(*symbol).dump());
}

DemoMarket::FakeReply DemoMarket::issue_locate(const FakeRequest& request) {
  const auto symbol = find_demo_symbol(query_value(request.target, "symbol").value_or(""));
  const auto quantity = whole_number(query_value(request.target, "quantity"));
  if (!symbol) return refusal("Unknown symbol");
  // "0", "-5" and "1.5" are all refused here.
  if (!quantity || *quantity <= 0) return refusal("The quantity must be a positive whole number");
  std::lock_guard lock(m_mutex);
  DemoLocate locate;
  locate.id = m_next_locate_id++;
  locate.symbol = symbol->symbol;
  locate.quantity = *quantity;
  locate.rate_per_share = symbol->easy_to_borrow ? easy_locate_rate : hard_locate_rate;
  locate.created_ms = now_ms();
  // Quoted only after the delay; the notify makes run recompute its wake time so quotable_at is
  // included.
  locate.quotable_at = Clock::now() + m_settings.locate_quote_delay;
  m_locates.push_back(locate);
  broadcast(locate_frame(locate));
  m_wake.notify_all();
  return FakeReply::json(R"({"status":"PENDING"})");
}

DemoMarket::FakeReply DemoMarket::accept_locate(const FakeRequest& request) {
  std::lock_guard lock(m_mutex);
  // Accept reads the id from shortLocateOrderId, while decline reads it from locateId.
  DemoLocate* locate = find_locate(request, "shortLocateOrderId");
  if (!locate) return refusal("No such locate", 404);
  // Only a quoted offer can be accepted, while decline also takes a pending request.
  if (locate->status != "QUOTED") return refusal("Locate " + std::to_string(locate->id) + " has no offer to accept");
  locate->status = "ACCEPTED";
  broadcast(locate_frame(*locate));
  return FakeReply::json(R"({"status":"ACCEPTED"})");
}

DemoMarket::FakeReply DemoMarket::decline_locate(const FakeRequest& request) {
  std::lock_guard lock(m_mutex);
  DemoLocate* locate = find_locate(request, "locateId");
  if (!locate) return refusal("No such locate", 404);
  if (locate->status != "PENDING" && locate->status != "QUOTED") {
    return refusal("Locate " + std::to_string(locate->id) + " is " + locate->status);
  }
  locate->status = "DECLINED";
  broadcast(locate_frame(*locate));
  return FakeReply::json(R"({"status":"DECLINED"})");
}

DemoLocate* DemoMarket::find_locate(const FakeRequest& request, std::string_view parameter) {
  const auto id = whole_number(query_value(request.target, parameter));
  const auto found = std::find_if(m_locates.begin(), m_locates.end(), [&](const DemoLocate& l) { return l.id == id; });
  return found == m_locates.end() ? nullptr : &*found;
}

// Called with the mutex held. The order becomes fillable fill_delay from now, and the notify lets
// run wake for it.
void DemoMarket::start_order(DemoOrder order) {
  order.created_ms = order.modified_ms = now_ms();
  order.fillable_at = Clock::now() + m_settings.fill_delay;
  m_orders.push_back(std::move(order));
  ++m_order_versions;
  broadcast(account_frame());
  m_wake.notify_all();
}

// Waits until the earlier of the next tick and the next due order or locate. A notify or spurious
// wake can end the wait early, so the tick runs only once its time has come, while settle runs on
// every wake. next_tick counts from when the tick ran, so a late tick also delays the ones after
// it.
void DemoMarket::run() {
  std::unique_lock lock(m_mutex);
  auto next_tick = Clock::now() + m_settings.tick_interval;
  while (!m_stopping) {
    m_wake.wait_until(lock, next_due(Clock::now(), next_tick));
    if (m_stopping) break;
    const auto now = Clock::now();
    if (now >= next_tick) {
      tick();
      next_tick = now + m_settings.tick_interval;
    }
    settle(now);
  }
}

// Quotes and metrics go out as one broadcast, and nothing is sent when there is neither.
void DemoMarket::tick() {
  m_prices.step();
  std::string frame;
  if (!m_subscribed.empty()) frame += quotes_frame(m_subscribed);
  if (!m_book.positions().empty()) frame += metrics_frame();
  if (!frame.empty()) broadcast(frame);
}

// Orders past their delay fill once the quote reaches them; offers come and lapse.
void DemoMarket::settle(Clock::time_point now) {
  // All fills of one pass share a single account frame.
  bool filled = false;
  for (auto& order : m_orders) {
    if (!order.working() || now < order.fillable_at) continue;
    const auto price = order.fill_price(*m_prices.quote(order.symbol));
    // An order with no fill price at this quote stays working and is tried again on a later pass.
    if (!price) continue;
    order.status = "FILLED";
    ++order.version;
    ++m_order_versions;
    order.average_price = price;
    order.modified_ms = now_ms();
    m_book.apply_fill(order.symbol, order.instrument_id, order.quantity, *price);
    filled = true;
  }
  if (filled) broadcast(account_frame());
  for (auto& locate : m_locates) {
    if (locate.status == "PENDING" && now >= locate.quotable_at) {
      locate.status = "QUOTED";
      locate.expires_at = now + m_settings.locate_offer_lifetime;
      // expires_at follows the steady clock for the expiry check, while expires_ms is the
      // wall-clock time sent to clients, with the lifetime's count added to milliseconds.
      locate.expires_ms = now_ms() + m_settings.locate_offer_lifetime.count();
      broadcast(locate_frame(locate));
    } else if (locate.status == "QUOTED" && now >= locate.expires_at) {
      locate.status = "EXPIRED";
      broadcast(locate_frame(locate));
    }
  }
}

// Only times still ahead count. A working order past its fill time that is waiting for a price is
// thus left to the next tick, so the wait never returns at once over and over.
DemoMarket::Clock::time_point DemoMarket::next_due(Clock::time_point now, Clock::time_point fallback) const {
  auto due = fallback;
  const auto consider = [&](Clock::time_point at) {
    if (at > now) due = std::min(due, at);
  };
  for (const auto& order : m_orders) {
    if (order.working()) consider(order.fillable_at);
  }
  for (const auto& locate : m_locates) {
    if (locate.status == "PENDING") consider(locate.quotable_at);
    if (locate.status == "QUOTED") consider(locate.expires_at);
  }
  return due;
}

// The order sent is the handshake, then instruments, then accounts with metrics, then orders and
// positions, then settings, routing, locate destinations and every locate so far.
fake_dxtrade::FakePushScript DemoMarket::snapshot() const {
  const std::string account(demo_account_id);
  fake_dxtrade::FakePushScript script;
  script.text(fake_dxtrade::atmosphere_handshake());
  script.text(envelope("INSTRUMENTS", instruments_body()));
  script.text(envelope("ACCOUNTS", accounts_body(m_settings.more_accounts)) + metrics_frame());
  script.text(account_frame());
  std::string settings =
      envelope("USER_SETTINGS", {{"settings", {{"DEFAULT_ORDER_ROUTE_" + account + " STOCK", "DEMO"}}}}) +
      envelope("ZIVO_DEFAULT_BROKERAGE_ROUTING", {{"defaultRoutes", {{account, {{"STOCK", "DEMO"}}}}}}) +
      envelope("SHORT_LOCATE_DESTINATIONS", {{"destinationCodes", json::array({demo_locate_destination})}});
  for (const auto& locate : m_locates) settings += locate_frame(locate);
  script.text(settings);
  return script;
}

// Orders, positions and metrics always go together, so a client gets them from the same moment.
std::string DemoMarket::account_frame() const {
  return envelope("ORDERS", orders_body(m_orders), demo_account_id) +
         envelope("POSITIONS", positions_body(m_book, now_ms()), demo_account_id) + metrics_frame();
}

std::string DemoMarket::metrics_frame() const {
  // Each position is valued at its symbol's current mark.
  const auto mark = [this](std::string_view symbol) { return m_prices.quote(symbol)->mark; };
  return envelope("ACCOUNT_METRICS", metrics_body(m_book.metrics(mark)), demo_account_id);
}

// The set keeps the quotes in symbol order.
std::string DemoMarket::quotes_frame(const std::set<std::string, std::less<>>& symbols) const {
  std::vector<std::pair<std::string, Quote>> quotes;
  for (const auto& symbol : symbols) quotes.emplace_back(symbol, *m_prices.quote(symbol));
  return envelope("QUOTE", quotes_body(quotes, now_ms()));
}

std::string DemoMarket::locate_frame(const DemoLocate& locate) const {
  return envelope("SHORT_LOCATE_UPDATE", locate_body(locate));
}

// Called with the mutex held. Closed connections are dropped first, and each remaining one gets
// the frame as a script of its own.
void DemoMarket::broadcast(const std::string& frame) {
  std::erase_if(m_connections, [](const auto& connection) { return connection->closed(); });
  for (const auto& connection : m_connections) connection->send(fake_dxtrade::FakePushScript().text(frame));
}

}  // namespace kestrune::demo_market
