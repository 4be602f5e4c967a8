#pragma once
// The push messages and REST bodies of the demo market, in the platform's shapes (the
// client's push decoders read them): envelopes with their Atmosphere length prefix.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo_market/account_book.h"
#include "demo_market/demo_locate.h"
#include "demo_market/demo_order.h"
#include "demo_market/demo_symbols.h"
#include "demo_market/market_settings.h"
#include "demo_market/price_walk.h"

namespace kestrune::demo_market {

inline constexpr std::string_view demo_account_id = "10001";
inline constexpr std::string_view demo_account_code = "DEMO-1";
inline constexpr std::string_view demo_locate_destination = "DEMO_SHORT_LOCATE";

// "<length>|{"accountId":…,"body":…,"type":…}"; no accountId when `account` is empty.
std::string envelope(std::string_view type, const nlohmann::json& body, std::string_view account = {});

nlohmann::json instruments_body();
// The demo account, current, then `more`.
nlohmann::json accounts_body(const std::vector<ListedAccount>& more);
nlohmann::json metrics_body(const BookMetrics& metrics);
nlohmann::json positions_body(const AccountBook& book, std::int64_t now_ms);
nlohmann::json orders_body(const std::vector<DemoOrder>& orders);
// One quote record per (symbol, quote).
nlohmann::json quotes_body(const std::vector<std::pair<std::string, Quote>>& quotes, std::int64_t now_ms);
nlohmann::json locate_body(const DemoLocate& locate);
// The instrument details a lookup answers with.
nlohmann::json instrument_info_body(const DemoSymbol& symbol);

}  // namespace kestrune::demo_market
