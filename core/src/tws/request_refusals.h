#pragma once
// The notices by which TWS refuses a request. Request ids and order ids share the id field of
// TWS's notices, and an order placed by another client or in TWS itself may carry any id, ours
// included: only these codes end a request, so no notice about an order ever can.
#include <array>
#include <span>

namespace kestrune::tws {

// The request could not be read (320), validated (321) or processed (322).
inline constexpr std::array<int, 3> request_refusals{320, 321, 322};
// A contract lookup is refused as well when no contract matches it (200).
inline constexpr std::array<int, 4> contract_lookup_refusals{200, 320, 321, 322};

}  // namespace kestrune::tws
