#pragma once
// The messages the fake TWS sends, laid out as TWS lays them out at a server version,
// every field of each (a strict peer checks that nothing is missing or left over).
#include <cstdint>
#include <string>
#include <vector>

#include "fake_tws/fake_data.h"

namespace kestrune::fake_tws {

using Fields = std::vector<std::string>;

Fields server_hello(int version);
Fields next_valid_id(std::int64_t order_id);
Fields managed_accounts(const std::vector<std::string>& accounts);
Fields error_message(int version, std::int64_t id, int code, const std::string& text);
Fields position(const FakePosition& row);
Fields position_end();
Fields account_summary(std::int64_t request_id, const FakeSummaryRow& row);
Fields account_summary_end(std::int64_t request_id);
Fields open_order(int version, const FakeOrder& order);
Fields order_status(int version, const FakeOrder& order);
Fields open_order_end();
// One execution of `order` and its commission report, tied together by the execution id.
Fields execution_data(int version, std::int64_t request_id, const FakeOrder& order, const FakeExecution& execution);
Fields execution_data_end(std::int64_t request_id);
// What `order` has filled so far, as one execution at its average fill price.
FakeExecution execution_of_filled(const FakeOrder& order);
Fields commission_report(const std::string& exec_id);
Fields pnl(int version, std::int64_t request_id, const FakePnl& values);
Fields symbol_samples(int version, std::int64_t request_id, const std::vector<FakeSymbolSample>& samples);
Fields contract_data(int version, std::int64_t request_id, const FakeContract& contract);
Fields contract_data_end(std::int64_t request_id);

}  // namespace kestrune::fake_tws
