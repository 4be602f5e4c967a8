#pragma once
// Envelope to message: the dispatch on the type text.
#include "dxtrade/push/decode_hooks.h"
#include "dxtrade/push/ws_envelope.h"
#include "dxtrade/push/ws_message.h"

namespace kestrune::dxtrade::push {

// Exactly one message per envelope; never fails. The type text is compared byte for byte
// with the known types; an unknown type, or a body that does not read in full, gives
// Unknown with the type text and the body as received, and nothing is written.
WsMessage parse_ws_message(WsEnvelope envelope, const DecodeHooks& hooks = default_decode_hooks());

}  // namespace kestrune::dxtrade::push
