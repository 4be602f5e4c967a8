#pragma once
#include <cstdint>
#include <string>

namespace kestrune::dxtrade {

// The result of a request that reached the server; a status of 400 or more is a reply too,
// and each caller decides what it means.
struct HttpReply {
  std::uint16_t status = 0;
  std::string body;  // empty when the body could not be read as text

  friend bool operator==(const HttpReply&, const HttpReply&) = default;
};

constexpr bool is_error_status(std::uint16_t status) { return status >= 400; }

}  // namespace kestrune::dxtrade
