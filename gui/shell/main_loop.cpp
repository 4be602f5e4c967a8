#include "shell/main_loop.h"

#include <glib.h>

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "log/stderr_line.h"

namespace kestrune::shell {
namespace {

struct Entry {
  PageWork work;
  // The key of a value for the page; empty for anything else.
  std::string key;
  // A newer value of the same key may take its place.
  bool replaceable = false;
};

// Runs one entry at a time, in order; the next runs once the one before was handled.
class MainQueue {
 public:
  void post(Entry entry) {
    Entry replaced;
    {
      const std::scoped_lock lock(m_mutex);
      const bool replaces = !entry.key.empty() && !m_entries.empty() && m_entries.back().replaceable &&
                            m_entries.back().key == entry.key;
      if (replaces) {
        replaced = std::exchange(m_entries.back(), std::move(entry));
      } else {
        m_entries.push_back(std::move(entry));
      }
      if (m_busy) return;
      m_busy = true;
    }
    schedule_next();
  }

 private:
  // At idle priority, so the window's input and drawing come first.
  void schedule_next() { g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_next, this, nullptr); }

  static gboolean run_next(gpointer self) {
    static_cast<MainQueue*>(self)->run_front();
    return G_SOURCE_REMOVE;
  }

  void run_front() {
    Entry entry;
    {
      const std::scoped_lock lock(m_mutex);
      if (m_entries.empty()) {
        m_busy = false;
        return;
      }
      entry = std::move(m_entries.front());
      m_entries.pop_front();
    }
    // Whatever the work does, the queue goes on exactly once.
    auto once = std::make_shared<bool>(false);
    Handled handled = [this, once] {
      if (std::exchange(*once, true)) return;
      schedule_next();
    };
    try {
      entry.work(handled);
    } catch (...) {
      log::write_stderr_line("[shell] a task on the main thread failed");
      handled();
    }
  }

  std::mutex m_mutex;
  std::deque<Entry> m_entries;
  // From the first entry queued until the queue is found empty: an entry runs or is due.
  bool m_busy = false;
};

// Lives as long as the process, like GLib's default main context it feeds.
MainQueue& main_queue() {
  static auto* queue = new MainQueue;
  return *queue;
}

}  // namespace

void post_to_main_loop(std::function<void()> work) {
  post_to_page([work = std::move(work)](const Handled& handled) {
    work();
    handled();
  });
}

void post_to_page(PageWork work) { main_queue().post({.work = std::move(work), .key = {}, .replaceable = false}); }

void post_value_to_page(const std::string& key, Replaceable replaceable, PageWork work) {
  main_queue().post({.work = std::move(work), .key = key, .replaceable = replaceable == Replaceable::yes});
}

}  // namespace kestrune::shell
