#pragma once
// The requests our client sends, as the fields of one message at a server version.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::tws {

struct ContractSpec {
  std::int64_t con_id = 0;
  std::string symbol;
  std::string sec_type = "STK";
  std::string exchange = "SMART";
  std::string primary_exchange;
  std::string currency = "USD";
};

struct OrderSpec {
  std::string action;  // "BUY" or "SELL"
  double total_quantity = 0;
  std::string order_type;  // "MKT", "LMT", …
  std::optional<double> limit_price;
  std::optional<double> aux_price;
  std::string tif;
  std::string account;
};

using Fields = std::vector<std::string>;

Fields start_api_request(int server_version, std::int32_t client_id);
Fields managed_accounts_request();
Fields positions_request();
Fields cancel_positions_request();
Fields account_summary_request(std::int64_t request_id, const std::string& group, const std::string& tags);
Fields cancel_account_summary_request(std::int64_t request_id);
Fields all_open_orders_request();
Fields pnl_request(std::int64_t request_id, const std::string& account, const std::string& model_code);
Fields cancel_pnl_request(std::int64_t request_id);
Fields matching_symbols_request(std::int64_t request_id, const std::string& pattern);
Fields contract_details_request(int server_version, std::int64_t request_id, const ContractSpec& contract);
Fields place_order_request(int server_version, std::int64_t order_id, const ContractSpec& contract,
                           const OrderSpec& order);
Fields cancel_order_request(int server_version, std::int64_t order_id, const std::string& manual_cancel_time);

}  // namespace kestrune::tws
