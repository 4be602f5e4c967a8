#pragma once
#include <string>

namespace kestrune::config {

// The system's own text for an errno value, e.g. "No such file or directory".
std::string system_error_text(int error_number);

}  // namespace kestrune::config
