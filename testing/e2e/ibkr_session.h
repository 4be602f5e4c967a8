#pragma once
// One end-to-end run against IBKR: the fake TWS on 127.0.0.1 with the given account data,
// answering placed orders as TWS does, and the real program started against it.
#include <string>
#include <string_view>

#include "fake_tws/fake_tws.h"
#include "program_session.h"

namespace kestrune::e2e {

class IbkrSession : public ProgramSession {
 public:
  explicit IbkrSession(fake_tws::FakeData data);
  ~IbkrSession();

  fake_tws::FakeTws& fake() { return m_fake; }
  // The frames of one kind the fake has received so far ("3": PLACE_ORDER, ...).
  std::size_t received_count(const std::string& message_id) const { return m_fake.received_with_id(message_id).size(); }

  // config.toml naming the fake TWS and `client_id`, followed by `more`.
  std::string config_for_tws(int client_id, std::string_view more = {}) const;

  bool start_program() { return start_program_with({}); }
  // Presses "c" until the fake sees one more API start.
  bool connect();
  // Chooses a side ("b" or "s") and types `symbol` into the order bar until the program
  // asks the fake for matching symbols; the presses do nothing until the page is connected.
  bool enter_symbol(const std::string& side_key, const std::string& symbol);

 private:
  fake_tws::FakeTws m_fake;
};

}  // namespace kestrune::e2e
