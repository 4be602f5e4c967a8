#pragma once
// The thread pool that every command task and every blocking job runs on. It is elastic: a
// job starts on an idle thread, or on a new thread when none is idle, so a job that holds
// its thread for a whole connection never starves the others; a thread that stays idle for
// the idle limit ends.
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include "runtime/join_error.h"
#include "runtime/join_handle.h"

namespace kestrune::runtime {

struct RuntimeSettings {
  // How long a thread waits for work before it ends.
  std::chrono::milliseconds idle_limit{10'000};
  // The longest wait for a blocking job's result; a backstop behind the jobs' own limits.
  std::chrono::milliseconds join_limit{600'000};
  // How long the destructor waits for the jobs still running or queued.
  std::chrono::milliseconds shutdown_limit{2'000};
};

class Runtime {
 public:
  using Job = std::move_only_function<void()>;

  explicit Runtime(RuntimeSettings settings = {});
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Lets queued jobs run and waits up to the shutdown limit for every thread to end.
  ~Runtime();

  // Starts `job` without waiting for it. The job reports its own outcome; an exception
  // escaping it is dropped so that the thread lives on.
  [[nodiscard]] std::expected<void, JoinError> spawn(Job job);

  // Starts `job` and hands back the way to its result; an exception escaping the job
  // becomes a JoinError.
  template <class F>
  JoinHandle<std::invoke_result_t<F&>> spawn_blocking(F job);

  // spawn_blocking and join.
  template <class F>
  std::expected<std::invoke_result_t<F&>, JoinError> run_blocking(F job) {
    return spawn_blocking(std::move(job)).join();
  }

  // Threads alive now, busy or idle.
  std::size_t thread_count() const;

 private:
  struct Pool;
  static void work(std::shared_ptr<Pool> pool);

  RuntimeSettings m_settings;
  std::shared_ptr<Pool> m_pool;
};

template <class F>
JoinHandle<std::invoke_result_t<F&>> Runtime::spawn_blocking(F job) {
  using R = std::invoke_result_t<F&>;
  using Outcome = typename JoinHandle<R>::Outcome;
  std::promise<Outcome> promise;
  std::future<Outcome> outcome = promise.get_future();
  auto started = spawn([promise = std::move(promise), job = std::move(job)]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        job();
        promise.set_value(Outcome());
      } else {
        promise.set_value(Outcome(job()));
      }
    } catch (...) {
      promise.set_value(std::unexpected(JoinError::from_exception(std::current_exception())));
    }
  });
  if (!started) return JoinHandle<R>(std::move(started.error()));
  return JoinHandle<R>(std::move(outcome), m_settings.join_limit);
}

}  // namespace kestrune::runtime
