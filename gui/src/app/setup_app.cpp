#include "app/setup_app.h"

#include "app/build_version.h"

namespace kestrune::app {

std::string window_title() { return "kestrune v" + std::string(build_version()); }

std::shared_ptr<GuiState> setup_app(AppHandle& app, std::optional<config::Config> config) {
  auto gui = std::make_shared<GuiState>(std::move(config));
  if (auto window = app.window(main_window_label)) window->set_title(window_title());
  return gui;
}

}  // namespace kestrune::app
