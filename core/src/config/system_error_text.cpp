/*
 * Turns an errno value into the message of the generic error category.
 */
#include "config/system_error_text.h"

#include <system_error>

namespace kestrune::config {

std::string system_error_text(int error_number) {
  return std::error_code(error_number, std::generic_category()).message();
}

}  // namespace kestrune::config
