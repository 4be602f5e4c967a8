#pragma once
// The push message types the fuzz targets put into envelopes, so that generated frames reach
// every decoder.
#include <array>
#include <string_view>

namespace kestrune::fuzz {

inline constexpr std::array<std::string_view, 20> push_message_types = {
    "ACCOUNTS",
    "ACCOUNT_SWITCHED",
    "ACCOUNT_METRICS",
    "ORDERS",
    "POSITIONS",
    "QUOTE",
    "TRADE",
    "SUMMARY",
    "SHORT_LOCATE_DESTINATIONS",
    "SHORT_LOCATE_ORDER",
    "SHORT_LOCATE_UPDATE",
    "SHORT_LOCATE_QUOTE",
    "SHORT_LOCATE_STATUS",
    "SHORT_LOCATE_REQUEST",
    "INSTRUMENTS",
    "ZIVO_DEFAULT_BROKERAGE_ROUTING",
    "USER_SETTINGS",
    "LADDER",
    "TIME_AND_SALE",
    "MESSAGE",
};

}  // namespace kestrune::fuzz
