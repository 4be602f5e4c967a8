/*
 * Builds each of the three join errors from a fixed phrase with its detail added at the end.
 */
#include "runtime/join_error.h"

namespace kestrune::runtime {

JoinError JoinError::from_exception(const std::exception_ptr& error) {
  // Rethrowing is the only way to reach the stored exception: a std::exception adds its what(),
  // and any other type gets a fixed text.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& thrown) {
    return JoinError(std::string("the job failed with an exception: ") + thrown.what());
  } catch (...) {
    return JoinError("the job failed with an exception of an unknown type");
  }
}

// For example, a limit of 250 ms reads "the job did not finish within 250 ms".
JoinError JoinError::timed_out(std::chrono::milliseconds limit) {
  return JoinError("the job did not finish within " + std::to_string(limit.count()) + " ms");
}

JoinError JoinError::not_started(const std::string& reason) {
  return JoinError("the job could not be started: " + reason);
}

}  // namespace kestrune::runtime
