/*
 * allows looks up the full command name and permits the call only if some grant has the same
 * origin and one of its window patterns matches the label; a missing name or an empty grant list
 * refuses.
 */
#include "shell/permission_table.h"

#include <algorithm>

namespace kestrune::shell {

bool PermissionTable::allows(std::string_view command, std::string_view window_label, CallOrigin origin) const {
  const auto found = m_allowed.find(command);
  if (found == m_allowed.end()) return false;
  return std::ranges::any_of(found->second, [&](const CommandGrant& grant) {
    return grant.origin == origin && std::ranges::any_of(grant.windows, [&](const WindowPattern& pattern) {
             return pattern.matches(window_label);
           });
  });
}

}  // namespace kestrune::shell
