#include "shell/main_loop.h"

#include <glib.h>

#include "log/stderr_line.h"

namespace kestrune::shell {
namespace {

using Work = std::function<void()>;

gboolean run_work(gpointer data) {
  try {
    (*static_cast<Work*>(data))();
  } catch (...) {
    log::write_stderr_line("[shell] a task on the main thread failed");
  }
  return G_SOURCE_REMOVE;
}

void free_work(gpointer data) { delete static_cast<Work*>(data); }

}  // namespace

void post_to_main_loop(std::function<void()> work) {
  // Idle sources of one priority run in the order they were added.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_work, new Work(std::move(work)), free_work);
}

}  // namespace kestrune::shell
