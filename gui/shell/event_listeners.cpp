/*
 * Maps listener ids to event names; ids come from a counter that starts at 1 and only grows.
 */
#include "shell/event_listeners.h"

#include <algorithm>

namespace kestrune::shell {

std::int64_t EventListeners::add(std::string event) {
  m_events.emplace(++m_last_id, std::move(event));
  return m_last_id;
}

void EventListeners::remove(std::string_view event, std::int64_t id) {
  const auto found = m_events.find(id);
  // Both the id and the name must match, so an id of another event removes nothing.
  if (found != m_events.end() && found->second == event) m_events.erase(found);
}

bool EventListeners::listens(std::string_view event) const {
  return std::ranges::any_of(m_events, [&](const auto& listener) { return listener.second == event; });
}

}  // namespace kestrune::shell
