#pragma once
// Which of the shell's built-in commands ("plugin:" + group + "|" + command) a page may
// call: each allowed name carries the grants it came from, and a call is carried out only
// under a grant for the calling window and the page's origin. A name without a grant is
// refused. The program's own commands never reach this table.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/window_pattern.h"

namespace kestrune::shell {

// Where a calling page comes from: a page the shell serves from its embedded files, or any
// other address.
enum class CallOrigin { local, remote };

struct CommandGrant {
  CallOrigin origin = CallOrigin::local;
  std::vector<WindowPattern> windows;  // the calling window's label must match one
};

class PermissionTable {
 public:
  // Full command name -> its grants, ordered by name (byte order).
  using Allowed = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

  PermissionTable() = default;
  explicit PermissionTable(Allowed allowed) : m_allowed(std::move(allowed)) {}

  const Allowed& allowed() const { return m_allowed; }

  // Whether a page of `origin` in the window labelled `window_label` may call `command`.
  bool allows(std::string_view command, std::string_view window_label, CallOrigin origin) const;

 private:
  Allowed m_allowed;
};

}  // namespace kestrune::shell
