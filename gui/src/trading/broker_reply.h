#pragma once
// The reply of a command that answers with the broker's text.
#include <string>

#include "app/invocation.h"
#include "broker/error.h"

namespace kestrune::trading {

// The broker's text as a JSON string, or the error's one-line text.
app::CommandOutcome broker_text_reply(const broker::Result<std::string>& result);

}  // namespace kestrune::trading
