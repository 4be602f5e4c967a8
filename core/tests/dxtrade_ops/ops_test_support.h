#pragma once
// A DxTradeBroker on the fake platform, built as connect leaves it, and the diagnostic lines
// of one tag picked out of captured standard error.
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../dxtrade_session/session_test_support.h"
#include "dxtrade/dxtrade_broker.h"

namespace kestrune::dxtrade {

struct BrokerSetup {
  std::optional<std::string> account_id = "ACC-1";
  std::optional<std::string> stock_route{};
  std::string tracking_id = "track";
  CookieMap cookies{{"JSESSIONID", "s1"}};
  std::chrono::milliseconds request_timeout{5000};
  std::string ca_file{};  // for a fake serving https
};

struct TestBroker {
  std::shared_ptr<AccountIdSlot> account_id;
  std::shared_ptr<CookieJar> cookie_jar;
  DxTradeBroker broker;
};

inline TestBroker make_broker(const fake_dxtrade::FakeDxTrade& fake, BrokerSetup setup = {}) {
  auto account_id = std::make_shared<AccountIdSlot>(std::move(setup.account_id));
  auto cookie_jar = std::make_shared<CookieJar>(std::move(setup.cookies));
  HttpAgentSettings http;
  http.request_timeout = setup.request_timeout;
  http.ca_file = std::move(setup.ca_file);
  DxTradeSession session{fake.base_url(), "tok", std::move(setup.tracking_id), test_agent(std::move(http)), cookie_jar};
  return {account_id, cookie_jar, DxTradeBroker(std::move(session), std::move(setup.stock_route), account_id)};
}

// The lines whose text, after any "[date time] " stamp, starts with `tag`; stamps removed.
inline std::vector<std::string> tagged_lines(const std::string& captured, std::string_view tag) {
  std::vector<std::string> lines;
  std::istringstream in(captured);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("[20") && line.size() > 25 && line[24] == ']') line.erase(0, 26);
    if (line.starts_with(tag)) lines.push_back(line);
  }
  return lines;
}

}  // namespace kestrune::dxtrade
