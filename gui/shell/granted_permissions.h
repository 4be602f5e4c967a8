#pragma once
// The permissions kestrune grants its page, resolved into the table the shell checks: the
// core default set of every built-in group and the window permissions to close, rename
// and pin the window on top, for the window "main" and pages served locally only. Nothing
// is denied and no scope is granted.
#include <expected>
#include <string>

#include "shell/permission_table.h"

namespace kestrune::shell {

// Fails only if the constant grant is itself wrong: a window pattern that does not
// compile, or a permission name the catalogue does not hold.
[[nodiscard]] std::expected<PermissionTable, std::string> granted_permission_table();

}  // namespace kestrune::shell
