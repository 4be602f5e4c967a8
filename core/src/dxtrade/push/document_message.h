#pragma once
// One piece of a frame read as an envelope with its body decoded straight from the text,
// without building a tree: the common case, read at speed.
#include <optional>
#include <string_view>

#include "dxtrade/push/decode_hooks.h"
#include "dxtrade/push/ws_message.h"

namespace kestrune::dxtrade::push {

// The message when the piece is one whole envelope whose body reads as its type; nothing
// when it is not, or when it is anything out of the common way (a key or member missing or
// given twice, accountId after the body, an unknown type, a body that does not read, text
// that is not JSON): the caller then reads the piece as a tree, which decides.
std::optional<WsMessage> read_document_message(std::string_view piece, const DecodeHooks& hooks);

}  // namespace kestrune::dxtrade::push
