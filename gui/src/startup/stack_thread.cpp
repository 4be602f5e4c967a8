/*
 * Runs one piece of work on a new POSIX thread with a chosen stack size and name, and waits up to
 * a limit for it. The caller builds a ThreadStart, hands its ownership to the thread, and waits on
 * the promise inside it. The thread reports either nothing or the exception that escaped the work.
 * A thread that finished is joined; a late one is detached and left to end on its own, still
 * owning its ThreadStart.
 */
#include "startup/stack_thread.h"

#include <pthread.h>

#include <exception>
#include <future>
#include <memory>
#include <system_error>

namespace kestrune::startup {
namespace {

// Everything the new thread needs; the thread owns it once created and frees it when thread_main
// returns.
struct ThreadStart {
  std::string name;
  std::move_only_function<void()> work;
  std::promise<std::exception_ptr> finished;
};

void* thread_main(void* argument) {
  // Taking ownership first frees the ThreadStart on every path out, including after the caller has
  // timed out and detached.
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
  // Its result is ignored, so a name the system refuses leaves the thread running under its
  // default name.
  pthread_setname_np(pthread_self(), start->name.c_str());
  std::exception_ptr failure;
  try {
    start->work();
  } catch (...) {
    failure = std::current_exception();
  }
  // A null pointer means the work returned normally. The promise is set only after the work has
  // ended, so the waiter never sees completion early.
  start->finished.set_value(failure);
  return nullptr;
}

// Called only with a non-null failure; rethrowing lets the handlers pick the message text by the
// exception's type.
std::string exception_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

class ThreadAttributes {
 public:
  // The init status is kept, so a failed init is reported through set_stack_size and the
  // attributes are never destroyed.
  ThreadAttributes() { m_status = pthread_attr_init(&m_attributes); }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;
  ~ThreadAttributes() {
    if (m_status == 0) pthread_attr_destroy(&m_attributes);
  }

  // Zero or the system's error number.
  int set_stack_size(std::size_t bytes) {
    // A size below the system minimum is refused here with its error number, before any thread
    // exists.
    return m_status != 0 ? m_status : pthread_attr_setstacksize(&m_attributes, bytes);
  }
  const pthread_attr_t* get() const { return &m_attributes; }

 private:
  pthread_attr_t m_attributes;
  int m_status;
};

StackThreadError not_created(int error_number) {
  return {StackThreadFailure::NotCreated, std::error_code(error_number, std::generic_category()).message()};
}

}  // namespace

std::expected<void, StackThreadError> run_on_stack_thread(const StackThreadRequest& request,
                                                          std::move_only_function<void()> work) {
  ThreadAttributes attributes;
  if (const int status = attributes.set_stack_size(request.stack_size); status != 0) {
    return std::unexpected(not_created(status));
  }
  auto start = std::make_unique<ThreadStart>(request.name, std::move(work), std::promise<std::exception_ptr>());
  std::future<std::exception_ptr> finished = start->finished.get_future();
  pthread_t thread;
  // Until the thread is created, the unique_ptr still owns the ThreadStart, so a failed create
  // frees it on return.
  if (const int status = pthread_create(&thread, attributes.get(), thread_main, start.get()); status != 0) {
    return std::unexpected(not_created(status));
  }
  start.release();  // the thread owns it now

  // On a timeout the thread is detached rather than joined, so the caller is not held up; the
  // thread runs on and frees its own ThreadStart.
  if (finished.wait_for(request.limit) != std::future_status::ready) {
    pthread_detach(thread);
    return std::unexpected(StackThreadError{StackThreadFailure::TimedOut,
                                            "not done within " + std::to_string(request.limit.count()) + " ms"});
  }
  pthread_join(thread, nullptr);  // it has set its result and is ending
  if (const std::exception_ptr failure = finished.get()) {
    return std::unexpected(StackThreadError{StackThreadFailure::Failed, exception_text(failure)});
  }
  return {};
}

}  // namespace kestrune::startup
