#pragma once
// The one-line text of a TWS error or information message, as every failure that TWS
// answered with reads.
#include <string>

#include "tws/replies.h"

namespace kestrune::tws {

// "TWS error <code>: <message>".
std::string notice_text(const ErrorNotice& notice);

}  // namespace kestrune::tws
