#pragma once
// The header lists of the wire lines: `name="value", …` with secret values masked.
#include <string>

#include "dxtrade/wire_log/http_header.h"

namespace kestrune::dxtrade {

// Each header as its name, "=" and its value in quoted form ("***" for a secret header),
// joined with ", ".
void append_header_list(std::string& out, const HeaderList& headers);

// A received response's list: for each header line, its name in lower case paired with every
// value the response holds under that name, so a name on k lines contributes k·k entries.
HeaderList http_rx_header_list(const HeaderList& lines);

// A handshake's list as a header map shows it: names in lower case in the order of their
// first appearance, all values of a name together; a value holding anything but visible
// ASCII or tab becomes "<binary>".
HeaderList handshake_header_list(const HeaderList& lines);

}  // namespace kestrune::dxtrade
