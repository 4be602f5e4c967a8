#pragma once
// The shell as the application sees it, for tests: events recorded in the order emitted,
// windows that record their titles and close requests.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/app_handle.h"

namespace kestrune::app {

struct EmittedEvent {
  std::string event;
  std::string payload_json;
  // Sent by emit_latest: a newer one may take its place on the way to the page.
  bool latest = false;
  friend bool operator==(const EmittedEvent&, const EmittedEvent&) = default;
};

class FakeWindow : public AppWindow {
 public:
  void set_title(std::string title) override {
    std::lock_guard guard(m_mutex);
    m_titles.push_back(std::move(title));
  }
  void close() override {
    std::lock_guard guard(m_mutex);
    ++m_close_requests;
  }
  std::vector<std::string> titles() const {
    std::lock_guard guard(m_mutex);
    return m_titles;
  }
  int close_requests() const {
    std::lock_guard guard(m_mutex);
    return m_close_requests;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_titles;
  int m_close_requests = 0;
};

class FakeApp : public AppHandle {
 public:
  std::shared_ptr<FakeWindow> add_window(const std::string& label) {
    auto window = std::make_shared<FakeWindow>();
    std::lock_guard guard(m_mutex);
    m_windows[label] = window;
    return window;
  }

  // Window lookups throw from now on, as a failing shell would.
  void fail_window_lookups() {
    std::lock_guard guard(m_mutex);
    m_lookups_fail = true;
  }

  void emit(std::string event, std::string payload_json) override {
    record({std::move(event), std::move(payload_json), false});
  }
  void emit_latest(std::string event, std::string payload_json) override {
    record({std::move(event), std::move(payload_json), true});
  }

  std::shared_ptr<AppWindow> window(std::string_view label) override {
    std::lock_guard guard(m_mutex);
    if (m_lookups_fail) throw std::runtime_error("window table unavailable");
    const auto found = m_windows.find(std::string(label));
    return found == m_windows.end() ? nullptr : found->second;
  }

  std::vector<EmittedEvent> events() const {
    std::lock_guard guard(m_mutex);
    return m_events;
  }

  // False when fewer than `count` events came within `limit`.
  bool wait_for_events(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock guard(m_mutex);
    return m_emitted.wait_for(guard, limit, [&] { return m_events.size() >= count; });
  }

 private:
  void record(EmittedEvent event) {
    {
      std::lock_guard guard(m_mutex);
      m_events.push_back(std::move(event));
    }
    m_emitted.notify_all();
  }

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_emitted;
  std::map<std::string, std::shared_ptr<FakeWindow>> m_windows;
  std::vector<EmittedEvent> m_events;
  bool m_lookups_fail = false;
};

}  // namespace kestrune::app
