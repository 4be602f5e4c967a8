#pragma once
// The events one page listens to, as it registered them through plugin:event|listen. The
// shell sends a page only the events it listens to, so the permission to listen decides
// whether any event reaches it; a newly loaded page starts with none. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kestrune::shell {

class EventListeners {
 public:
  // Registers a listener of `event`; returns its id, never one given before.
  std::int64_t add(std::string event);
  // Removes the listener `id` if it listens to `event`; anything else is ignored.
  void remove(std::string_view event, std::int64_t id);
  bool listens(std::string_view event) const;
  // The page has gone. Ids keep counting, so a late unlisten of the old page cannot remove
  // a listener of the new one.
  void clear() { m_events.clear(); }

 private:
  std::map<std::int64_t, std::string> m_events;  // listener id -> event name
  std::int64_t m_last_id = 0;
};

}  // namespace kestrune::shell
