#pragma once
// The application's two faces onto the desktop shell: the AppHandle its commands use for
// events and windows, and the Invocation the dispatcher takes for a call from the page.
#include <memory>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "app/invocation.h"
#include "shell/reply.h"
#include "shell/shell.h"

namespace kestrune::startup {

// Usable from any thread. The shell must outlive it: the program keeps its shell until
// the process ends.
class ShellAppHandle final : public app::AppHandle {
 public:
  explicit ShellAppHandle(shell::Shell& shell) : m_shell(shell) {}

  void emit(std::string event, std::string payload_json) override;
  void emit_latest(std::string event, std::string slot, TakePayload take) override;
  std::shared_ptr<app::AppWindow> window(std::string_view label) override;

 private:
  shell::Shell& m_shell;
};

// The page's call as the dispatcher takes it. The shell has one window, so every call
// comes from the main window.
app::Invocation invocation_from_page(std::string command, std::string args_json, shell::Reply reply);

}  // namespace kestrune::startup
