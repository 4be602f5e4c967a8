#pragma once
// TWS uses one message for errors and for notices that only inform: the farm-connection
// warnings (21xx) and "connectivity restored" (1101, 1102). Those never end a request.
#include "tws/replies.h"

namespace kestrune::tws {

bool is_information(const ErrorNotice& notice);

}  // namespace kestrune::tws
