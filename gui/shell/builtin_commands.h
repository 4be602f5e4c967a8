#pragma once
// The shell's own commands, which a page calls as "plugin:" + group + "|" + command. Each
// call is checked against the permission table first; of the granted ones, those that mean
// something on this platform are carried out (event listen and unlisten; the window's
// close, set_title, set_always_on_top and title) and the others fail as not available.
// A window command acts only on the calling page's own window. Main thread only.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "shell/page_link.h"
#include "shell/permission_table.h"
#include "shell/reply.h"

namespace kestrune::shell {

class BuiltinCommands {
 public:
  // `permissions` must outlive this object.
  BuiltinCommands(std::string window_label, const PermissionTable& permissions, std::shared_ptr<PageLink> link)
      : m_window_label(std::move(window_label)), m_permissions(permissions), m_link(std::move(link)) {}

  // Whether `command` names a built-in command rather than one of the program's.
  static bool is_builtin(std::string_view command) { return command.starts_with("plugin:"); }

  // Settles `reply` with the outcome of the built-in call `command` from a page of `origin`.
  void call(const std::string& command, std::string_view args_json, CallOrigin origin, Reply reply);

 private:
  void call_event(const std::string& command, const nlohmann::json& args, Reply reply);
  void call_window(const std::string& command, const nlohmann::json& args, Reply reply);

  std::string m_window_label;
  const PermissionTable& m_permissions;
  std::shared_ptr<PageLink> m_link;
};

}  // namespace kestrune::shell
