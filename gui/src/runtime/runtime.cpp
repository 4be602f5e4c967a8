#include "runtime/runtime.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace kestrune::runtime {

// Shared with the threads, which are detached: a thread that outlives the shutdown limit
// still finds its pool.
struct Runtime::Pool {
  explicit Pool(std::chrono::milliseconds limit) : idle_limit(limit) {}

  const std::chrono::milliseconds idle_limit;
  std::mutex lock;
  std::condition_variable work_arrived;
  std::condition_variable all_ended;
  std::deque<Job> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  bool stopping = false;
};

Runtime::Runtime(RuntimeSettings settings)
    : m_settings(settings), m_pool(std::make_shared<Pool>(settings.idle_limit)) {}

Runtime::~Runtime() {
  std::unique_lock guard(m_pool->lock);
  m_pool->stopping = true;
  m_pool->work_arrived.notify_all();
  m_pool->all_ended.wait_for(guard, m_settings.shutdown_limit, [this] { return m_pool->threads == 0; });
}

std::expected<void, JoinError> Runtime::spawn(Job job) {
  std::lock_guard guard(m_pool->lock);
  m_pool->queue.push_back(std::move(job));
  // Every idle thread takes one queued job; a job beyond them needs a thread of its own.
  if (m_pool->queue.size() <= m_pool->idle) {
    m_pool->work_arrived.notify_one();
    return {};
  }
  try {
    std::thread(work, m_pool).detach();
  } catch (const std::system_error& error) {
    m_pool->queue.pop_back();
    return std::unexpected(JoinError::not_started(error.what()));
  }
  ++m_pool->threads;
  return {};
}

std::size_t Runtime::thread_count() const {
  std::lock_guard guard(m_pool->lock);
  return m_pool->threads;
}

void Runtime::work(std::shared_ptr<Pool> pool) {
  std::unique_lock guard(pool->lock);
  for (;;) {
    if (!pool->queue.empty()) {
      Job job = std::move(pool->queue.front());
      pool->queue.pop_front();
      guard.unlock();
      try {
        job();
      } catch (...) {
        // A task answers for itself; its thread must survive whatever escaped it.
      }
      job = nullptr;  // what the job captured is released outside the lock
      guard.lock();
      continue;
    }
    if (pool->stopping) break;
    ++pool->idle;
    const bool woken =
        pool->work_arrived.wait_for(guard, pool->idle_limit, [&] { return !pool->queue.empty() || pool->stopping; });
    --pool->idle;
    if (!woken) break;
  }
  --pool->threads;
  pool->all_ended.notify_all();
}

}  // namespace kestrune::runtime
