/*
 * Adapts the desktop shell to the application's interfaces. ShellAppHandle passes events straight
 * to the shell and wraps each window the shell finds in a ShellAppWindow. invocation_from_page
 * packs a page call into an Invocation whose reply settles the shell's Reply.
 */
#include "startup/shell_adapter.h"

#include <utility>

namespace kestrune::startup {
namespace {

class ShellAppWindow final : public app::AppWindow {
 public:
  explicit ShellAppWindow(std::shared_ptr<shell::Window> window) : m_window(std::move(window)) {}

  void set_title(std::string title) override { m_window->set_title(std::move(title)); }
  void close() override { m_window->close(); }

 private:
  // Shared ownership keeps the shell's window object alive for as long as anything holds this
  // wrapper.
  std::shared_ptr<shell::Window> m_window;
};

}  // namespace

void ShellAppHandle::emit(std::string event, std::string payload_json) {
  m_shell.emit(std::move(event), std::move(payload_json));
}

void ShellAppHandle::emit_latest(std::string event, std::string slot, TakePayload take) {
  m_shell.emit_latest(std::move(event), std::move(slot), std::move(take));
}

// A label the shell does not know yields null rather than a wrapper around nothing, so callers can
// test the pointer.
std::shared_ptr<app::AppWindow> ShellAppHandle::window(std::string_view label) {
  auto window = m_shell.window(label);
  if (!window) return nullptr;
  return std::make_shared<ShellAppWindow>(std::move(window));
}

app::Invocation invocation_from_page(std::string command, std::string args_json, shell::Reply reply) {
  // The lambda is mutable so the captured Reply can be settled from inside it, with the outcome
  // moved in.
  return {
      .command = std::move(command),
      .args_json = std::move(args_json),
      .window_label = std::string(app::main_window_label),
      .reply = [reply = std::move(reply)](app::CommandOutcome outcome) mutable { reply.settle(std::move(outcome)); }};
}

}  // namespace kestrune::startup
