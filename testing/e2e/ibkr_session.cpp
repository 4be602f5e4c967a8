#include "ibkr_session.h"

#include <algorithm>

namespace kestrune::e2e {
namespace {

fake_tws::FakeTwsOptions answering_tws(fake_tws::FakeData data) {
  fake_tws::FakeTwsOptions options;
  options.data = std::move(data);
  options.acknowledge_orders = true;
  return options;
}

}  // namespace

IbkrSession::IbkrSession(fake_tws::FakeData data) : m_fake(answering_tws(std::move(data))) {}

IbkrSession::~IbkrSession() { stop_program(); }

// The settings need a platform address whatever the broker; IBKR leaves it unused.
std::string IbkrSession::config_for_tws(int client_id, std::string_view more) const {
  return "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"\"\ngateway_address = \"" + m_fake.address() +
         "\"\nclient_id = " + std::to_string(client_id) + "\n\n" + std::string(more);
}

bool IbkrSession::connect() {
  const std::size_t before = received_count("71");
  // A second press while the first still connects would start a second connection: each
  // press is given ample time to reach the fake.
  return press_until(
      "c", [&] { return received_count("71") > before; }, 10s);
}

bool IbkrSession::enter_symbol(const std::string& side_key, const std::string& symbol) {
  // A matching-symbols request: its id, the request id and the pattern.
  return type_symbol_until(side_key, symbol, [&] {
    const auto requests = m_fake.received_with_id("81");
    return std::ranges::any_of(
        requests, [&](const fake_tws::Fields& request) { return request.size() > 2 && request[2] == symbol; });
  });
}

}  // namespace kestrune::e2e
