#pragma once
// Random version-4 UUIDs, drawn from the kernel's random source.
#include <array>
#include <cstdint>
#include <string>

#include "broker/error.h"

namespace kestrune::dxtrade {

using Uuid = std::array<std::uint8_t, 16>;

// Fails only when the kernel refuses random bytes.
broker::Result<Uuid> random_uuid_v4();

// The canonical form: 36 characters, lower-case hexadecimal in groups of 8-4-4-4-12.
std::string uuid_text(const Uuid& uuid);

}  // namespace kestrune::dxtrade
