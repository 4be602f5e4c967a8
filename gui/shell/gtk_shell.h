#pragma once
// The shell over GTK 3 and WebKitGTK. This header shows no GTK type.
#include <expected>
#include <memory>
#include <string>

#include "shell/app_context.h"
#include "shell/shell.h"

namespace kestrune::shell {

// Opens the display and builds the windows of the context (shown by run()). Call on the
// thread that will call run(). emit() and dispatch() need the shell alive, so the program
// keeps it until the process ends; Replies and Window handles stay harmless without it.
// Fails with a one-line text when the display cannot be opened.
std::expected<std::unique_ptr<Shell>, std::string> create_gtk_shell(AppContext context, CommandHandler handler,
                                                                    SetupHook setup);

}  // namespace kestrune::shell
