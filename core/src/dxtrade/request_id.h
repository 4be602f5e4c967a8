#pragma once
// The ids the platform's own web client puts on order and close requests:
// "gwt-uid-{n}-{suffix}", n from 1000 to 9999.
#include <string>
#include <string_view>

#include "dxtrade/random_uuid.h"

namespace kestrune::dxtrade {

// The UUID read as one big-endian 128-bit number, modulo 9000, plus 1000.
unsigned request_number(const Uuid& uuid);

std::string request_id(const Uuid& number_source, std::string_view suffix);

}  // namespace kestrune::dxtrade
