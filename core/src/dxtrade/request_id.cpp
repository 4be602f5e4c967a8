#include "dxtrade/request_id.h"

namespace kestrune::dxtrade {

unsigned request_number(const Uuid& uuid) {
  // Horner's rule modulo 9000 gives the 128-bit number's remainder without 128-bit arithmetic.
  unsigned remainder = 0;
  for (const std::uint8_t byte : uuid) remainder = (remainder * 256 + byte) % 9000;
  return remainder + 1000;
}

std::string request_id(const Uuid& number_source, std::string_view suffix) {
  std::string id = "gwt-uid-" + std::to_string(request_number(number_source)) + "-";
  id += suffix;
  return id;
}

}  // namespace kestrune::dxtrade
