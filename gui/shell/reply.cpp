/*
 * A Reply holds a one-shot sink that settle empties before calling it, so later settles, moves and
 * destruction find it empty; one destroyed or overwritten unsettled sends the dropped text.
 */
#include "shell/reply.h"

#include <utility>

namespace kestrune::shell {

Reply::Reply(Reply&& other) noexcept : m_sink(std::exchange(other.m_sink, nullptr)) {}

Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    // The Reply being overwritten is settled first, so its call never stays pending.
    if (m_sink) settle(std::unexpected(std::string(dropped_text)));
    m_sink = std::exchange(other.m_sink, nullptr);
  }
  return *this;
}

Reply::~Reply() {
  if (m_sink) settle(std::unexpected(std::string(dropped_text)));
}

void Reply::settle(Outcome outcome) {
  if (!m_sink) return;
  std::exchange(m_sink, nullptr)(std::move(outcome));
}

}  // namespace kestrune::shell
