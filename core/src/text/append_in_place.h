#pragma once
// Writing straight into a string's own buffer: room for the longest form is made once, the
// text is written in place, and the string keeps what was written. No temporary, one
// capacity check, and the growth stays geometric.
#include <cstddef>
#include <string>

namespace kestrune::text {

// `write(char* at)` writes at most `most` bytes from `at` and returns the end of them.
template <class Write>
void append_in_place(std::string& out, std::size_t most, Write write) {
  const std::size_t old_size = out.size();
  // The size returned is our own: libstdc++ 12 may pass the grown capacity as the second argument.
  out.resize_and_overwrite(old_size + most, [&](char* buffer, std::size_t) {
    return static_cast<std::size_t>(write(buffer + old_size) - buffer);
  });
}

}  // namespace kestrune::text
