#pragma once
// The shell as the application sees it, for tests: events recorded in the order the page
// takes them, windows that record their titles and close requests. The page takes each
// event at once, unless the test holds it: then events wait, a value sent with emit_latest
// dropping the one of its slot that waits, until the test lets the page take them.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/app_handle.h"

namespace kestrune::app {

struct EmittedEvent {
  std::string event;
  std::string payload_json;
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
    post({.event = std::move(event), .slot = std::nullopt, .take = [payload = std::move(payload_json)] {
            return std::optional<std::string>(payload);
          }});
  }
  void emit_latest(std::string event, std::string slot, TakePayload take) override {
    post({.event = std::move(event), .slot = std::move(slot), .take = std::move(take)});
  }

  // From now on what is sent waits until release_page().
  void hold_page() {
    std::lock_guard guard(m_mutex);
    m_held = true;
  }
  // The page takes what waits, in order, and from now on takes each event at once.
  void release_page() {
    std::vector<Sent> waiting;
    {
      std::lock_guard guard(m_mutex);
      m_held = false;
      waiting = std::exchange(m_waiting, {});
    }
    for (const auto& sent : waiting) take(sent);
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
  struct Sent {
    std::string event;
    std::optional<std::string> slot;
    TakePayload take;
  };

  void post(Sent sent) {
    {
      std::lock_guard guard(m_mutex);
      if (m_held) {
        if (sent.slot) std::erase_if(m_waiting, [&](const Sent& waiting) { return waiting.slot == sent.slot; });
        m_waiting.push_back(std::move(sent));
        return;
      }
    }
    take(sent);
  }

  void take(const Sent& sent) {
    auto payload = sent.take();
    if (!payload) return;
    {
      std::lock_guard guard(m_mutex);
      m_events.push_back({sent.event, std::move(*payload)});
    }
    m_emitted.notify_all();
  }

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_emitted;
  std::map<std::string, std::shared_ptr<FakeWindow>> m_windows;
  std::vector<EmittedEvent> m_events;
  std::vector<Sent> m_waiting;
  bool m_held = false;
  bool m_lookups_fail = false;
};

}  // namespace kestrune::app
