/*
 * Turns the constant grant into the PermissionTable the shell checks. The catalogue lists
 * permissions, each with one group, bare command names and the names of other permissions it takes
 * in whole. granted_permission_table compiles each window label of the grant into a WindowPattern.
 * It then expands every granted permission through expand into one set of full names of the form
 * "plugin:" + group + "|" + command. Every name in that set receives the same single CommandGrant.
 * The catalogue and the grant are function-local statics, so they are built on first use.
 */
#include "shell/granted_permissions.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

namespace kestrune::shell {
namespace {

// A named permission of the shell's catalogue: commands of one group, and other
// permissions it takes in whole.
struct Permission {
  // The key expand searches for; std::ranges::find returns the first entry with this name, so a
  // later entry with the same name would never be reached.
  std::string_view name;
  // Becomes the middle of every full command name; core:default leaves it empty, which is harmless
  // only because it has no commands of its own.
  std::string_view group;
  // Bare names that repeat across groups, such as "new" in image, menu and tray, stay distinct
  // because the group is part of the full name.
  std::vector<std::string_view> commands;
  // Each name here is expanded one level deeper and must itself be in the catalogue, or the whole
  // table fails.
  std::vector<std::string_view> includes;
};

// The part of the catalogue that the grant reaches.
const std::vector<Permission>& catalogue() {
  // Initialised once, on first call, with the thread-safe initialisation C++ gives function-local
  // statics; the string_views point at literals, so they stay valid for the whole process.
  static const std::vector<Permission> permissions{
      {.name = "core:default",
       .group = {},
       .commands = {},
       .includes = {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
                    "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
                    "core:tray:default"}},
      {.name = "core:path:default",
       .group = "path",
       .commands = {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                    "resolve_directory"},
       .includes = {}},
      {.name = "core:event:default",
       .group = "event",
       .commands = {"emit", "emit_to", "listen", "unlisten"},
       .includes = {}},
      {.name = "core:window:default",
       .group = "window",
       .commands = {"available_monitors",
                    "current_monitor",
                    "cursor_position",
                    "get_all_windows",
                    "inner_position",
                    "inner_size",
                    "internal_toggle_maximize",
                    "is_always_on_top",
                    "is_closable",
                    "is_decorated",
                    "is_enabled",
                    "is_focused",
                    "is_fullscreen",
                    "is_maximizable",
                    "is_maximized",
                    "is_minimizable",
                    "is_minimized",
                    "is_resizable",
                    "is_visible",
                    "monitor_from_point",
                    "outer_position",
                    "outer_size",
                    "primary_monitor",
                    "scale_factor",
                    "theme",
                    "title"},
       .includes = {}},
      {.name = "core:webview:default",
       .group = "webview",
       .commands = {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
       .includes = {}},
      {.name = "core:app:default",
       .group = "app",
       .commands = {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version",
                    "version"},
       .includes = {}},
      {.name = "core:image:default",
       .group = "image",
       .commands = {"from_bytes", "from_path", "new", "rgba", "size"},
       .includes = {}},
      {.name = "core:resources:default", .group = "resources", .commands = {"close"}, .includes = {}},
      {.name = "core:menu:default",
       .group = "menu",
       .commands = {"append",
                    "create_default",
                    "get",
                    "insert",
                    "is_checked",
                    "is_enabled",
                    "items",
                    "new",
                    "popup",
                    "prepend",
                    "remove",
                    "remove_at",
                    "set_accelerator",
                    "set_as_app_menu",
                    "set_as_help_menu_for_nsapp",
                    "set_as_window_menu",
                    "set_as_windows_menu_for_nsapp",
                    "set_checked",
                    "set_enabled",
                    "set_icon",
                    "set_text",
                    "text"},
       .includes = {}},
      {.name = "core:tray:default",
       .group = "tray",
       .commands = {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
                    "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
       .includes = {}},
      {.name = "core:window:allow-close", .group = "window", .commands = {"close"}, .includes = {}},
      {.name = "core:window:allow-set-title", .group = "window", .commands = {"set_title"}, .includes = {}},
      {.name = "core:window:allow-set-always-on-top",
       .group = "window",
       .commands = {"set_always_on_top"},
       .includes = {}},
  };
  return permissions;
}

// What kestrune grants, as written for the build.
struct Grant {
  // Window labels, compiled one by one; the first that does not compile ends the build with its
  // error.
  std::vector<std::string_view> windows;
  // One origin for every command the grant reaches, so none of them may be called from a page of
  // the other origin.
  CallOrigin origin;
  // Expanded in order at depth 0; a name the catalogue lacks fails the build.
  std::vector<std::string_view> permissions;
};

// Built once, like the catalogue, and never changed afterwards.
const Grant& product_grant() {
  static const Grant grant{
      .windows = {"main"},
      .origin = CallOrigin::local,
      .permissions = {"core:default", "core:window:allow-close", "core:window:allow-set-title",
                      "core:window:allow-set-always-on-top"},
  };
  return grant;
}

// The catalogue has no cycles; the limit turns a mistaken one into an error, not a crash.
constexpr int max_nesting = 8;

// Adds the full names of every command that `name` grants, through the permissions it
// includes. Names reached twice are entered once: grants are a union.
std::expected<void, std::string> expand(std::string_view name, int depth, std::set<std::string>& commands) {
  // Depths 0 through 8 pass, so a chain of nine levels is accepted. For example, core:default runs
  // at depth 0 and its includes at depth 1. A permission that includes itself recurses until depth
  // 9 and returns this error instead of overflowing the stack.
  if (depth > max_nesting) return std::unexpected("The permission " + std::string(name) + " nests too deep");
  const auto& permissions = catalogue();
  // Linear search by name; the catalogue is small and this runs only while the table is built.
  const auto found = std::ranges::find(permissions, name, &Permission::name);
  if (found == permissions.end()) return std::unexpected("Unknown permission " + std::string(name));
  for (const auto command : found->commands) {
    // For example, core:path:default with "join" gives "plugin:path|join"; the set ignores a name
    // already inserted by another permission.
    commands.insert("plugin:" + std::string(found->group) + "|" + std::string(command));
  }
  for (const auto included : found->includes) {
    // The first failure stops the walk and is passed up unchanged; commands already inserted stay
    // in the set, but the caller discards the set on error.
    if (auto expanded = expand(included, depth + 1, commands); !expanded) return expanded;
  }
  return {};
}

}  // namespace

std::expected<PermissionTable, std::string> granted_permission_table() {
  const Grant& grant = product_grant();
  // A single grant shared by every command; its window list is filled just below, before it is
  // copied anywhere.
  CommandGrant command_grant{.origin = grant.origin, .windows = {}};
  for (const auto window : grant.windows) {
    auto pattern = WindowPattern::compile(window);
    if (!pattern) return std::unexpected(pattern.error());
    command_grant.windows.push_back(std::move(*pattern));
  }
  // A std::set removes duplicates and keeps byte order, which matches the order of the table's
  // std::less<> map.
  std::set<std::string> commands;
  for (const auto permission : grant.permissions) {
    // The error text from expand is passed up as it is, naming the unknown or too-deeply nested
    // permission.
    if (auto expanded = expand(permission, 0, commands); !expanded) return std::unexpected(expanded.error());
  }
  PermissionTable::Allowed allowed;
  // Because the set holds no duplicates, each command's vector ends with exactly one copy of the
  // grant; for example, "plugin:window|close" maps to { local, [main] }.
  for (const auto& command : commands) allowed[command].push_back(command_grant);
  return PermissionTable(std::move(allowed));
}

}  // namespace kestrune::shell
