#pragma once
// The server versions at which a field of the messages we use appears or goes.
namespace kestrune::tws::server_version {

inline constexpr int min_supported = 100;
inline constexpr int max_supported = 176;

inline constexpr int optional_capabilities = 72;
inline constexpr int fractional_positions = 101;
inline constexpr int pegged_to_benchmark = 102;
inline constexpr int models_support = 103;
inline constexpr int ext_operator = 105;
inline constexpr int soft_dollar_tier = 106;
inline constexpr int matching_symbols = 108;
inline constexpr int md_size_multiplier = 110;
inline constexpr int cash_qty = 111;
inline constexpr int pnl = 127;
inline constexpr int unrealized_pnl = 129;
inline constexpr int market_cap_price = 131;
inline constexpr int realized_pnl = 135;
inline constexpr int last_liquidity = 136;
inline constexpr int decision_maker = 138;
inline constexpr int mifid_execution = 139;
inline constexpr int auto_price_for_hedge = 141;
inline constexpr int order_container = 145;
inline constexpr int d_peg_orders = 148;
inline constexpr int price_mgmt_algo = 151;
inline constexpr int encode_msg_ascii7 = 153;
inline constexpr int duration = 158;
inline constexpr int post_to_ats = 160;
inline constexpr int auto_cancel_parent = 162;
inline constexpr int fractional_size = 163;
inline constexpr int size_rules = 164;
inline constexpr int advanced_order_reject = 166;
inline constexpr int manual_order_time = 169;
inline constexpr int bond_issuer_id = 176;

}  // namespace kestrune::tws::server_version
