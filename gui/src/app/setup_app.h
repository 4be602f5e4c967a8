#pragma once
// The shell's setup hook: builds the one GuiState and titles the main window.
#include <memory>
#include <optional>
#include <string>

#include "app/app_handle.h"
#include "app/gui_state.h"
#include "config/config.h"

namespace kestrune::app {

// "kestrune v" and the build version.
std::string window_title();

// The GuiState for the life of the process, holding `config`. The main window, when there
// is one, gets window_title().
std::shared_ptr<GuiState> setup_app(AppHandle& app, std::optional<config::Config> config);

}  // namespace kestrune::app
