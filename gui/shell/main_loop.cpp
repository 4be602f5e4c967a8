#include "shell/main_loop.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "log/stderr_line.h"

namespace kestrune::shell {
namespace {

struct Entry {
  PageWork work;
  // The slot of a value that a newer one of the same slot replaces; none for anything else.
  std::optional<std::string> slot;
};

// The entry running now: whether it was handled (or passed the limit), whether its work
// has returned, and the timer that ends its wait.
struct Running {
  bool handled = false;
  bool returned = false;
  guint timer = 0;
};

// Runs one entry at a time, in order; the next runs once the one before was handled.
class MainQueue {
 public:
  void post(Entry entry) {
    Entry dropped;
    {
      const std::scoped_lock lock(m_mutex);
      if (entry.slot) {
        const auto same = std::ranges::find(m_entries, entry.slot, &Entry::slot);
        if (same != m_entries.end()) {
          // Destroyed outside the lock: its work may own a large payload.
          dropped = std::move(*same);
          m_entries.erase(same);
        }
      }
      m_entries.push_back(std::move(entry));
      // A queue held at a value may now have something else in front.
      if (m_busy && !std::exchange(m_held_at_value, false)) return;
      m_busy = true;
    }
    schedule_next();
  }

  void set_answer_limit(std::chrono::milliseconds limit) { m_answer_limit.store(limit.count()); }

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
      // A page that let a delivery pass the limit may be hung: a value (a whole account
      // state) would only pile up inside the web view, so it waits here, where a newer one
      // replaces it, until the page answers.
      if (m_page_late && m_entries.front().slot) {
        m_held_at_value = true;
        return;
      }
      entry = std::move(m_entries.front());
      m_entries.pop_front();
    }
    // Whatever the work does, the queue goes on exactly once.
    auto running = std::make_shared<Running>();
    Handled handled = [this, running] {
      // Work that ends at once handed the page nothing; a later call is the page's answer,
      // also one that comes after the limit.
      if (std::exchange(running->returned, false)) page_answered();
      if (std::exchange(running->handled, true)) return;
      if (running->timer != 0) g_source_remove(std::exchange(running->timer, 0));
      schedule_next();
    };
    try {
      entry.work(handled);
    } catch (...) {
      log::write_stderr_line("[shell] a task on the main thread failed");
      handled();
    }
    running->returned = true;
    const auto limit = m_answer_limit.load();
    if (!running->handled && limit > 0) wait_at_most(std::move(running), limit);
  }

  void wait_at_most(std::shared_ptr<Running> running, std::int64_t limit_ms) {
    struct Late {
      MainQueue* queue;
      std::shared_ptr<Running> running;
      std::int64_t limit_ms;
    };
    auto* late = new Late{this, running, limit_ms};
    running->timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(limit_ms),
        [](gpointer data) -> gboolean {
          const Late& due = *static_cast<Late*>(data);
          due.running->timer = 0;
          if (!std::exchange(due.running->handled, true)) {
            log::write_stderr_line("[shell] the page did not report a delivery handled within " +
                                   std::to_string(due.limit_ms) + " ms; the next one goes ahead");
            due.queue->page_late();
            due.queue->schedule_next();
          }
          return G_SOURCE_REMOVE;
        },
        late, [](gpointer data) { delete static_cast<Late*>(data); });
  }

  void page_late() {
    const std::scoped_lock lock(m_mutex);
    m_page_late = true;
  }

  // The page answers again: a value held for it goes ahead.
  void page_answered() {
    {
      const std::scoped_lock lock(m_mutex);
      m_page_late = false;
      if (!std::exchange(m_held_at_value, false)) return;
    }
    schedule_next();
  }

  std::mutex m_mutex;
  std::deque<Entry> m_entries;
  // From the first entry queued until the queue is found empty: an entry runs or is due.
  bool m_busy = false;
  // A delivery passed the limit and the page has answered nothing since.
  bool m_page_late = false;
  // The queue stopped at a value for a late page; posting or the page's answer starts it.
  bool m_held_at_value = false;
  std::atomic<std::int64_t> m_answer_limit{0};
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

void post_to_page(PageWork work) { main_queue().post({.work = std::move(work), .slot = std::nullopt}); }

void post_latest_to_page(std::string slot, PageWork work) {
  main_queue().post({.work = std::move(work), .slot = std::move(slot)});
}

void set_page_answer_limit(std::chrono::milliseconds limit) { main_queue().set_answer_limit(limit); }

}  // namespace kestrune::shell
