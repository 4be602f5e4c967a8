#pragma once
#include <string>

#include "model/read_error.h"
#include "text/debug_text.h"

namespace kestrune::model {

// A read result as one text: the record's debug text, or "error: " and the message.
template <class T>
std::string outcome(const ReadResult<T>& result) {
  return result ? text::debug_text(*result) : "error: " + result.error().message;
}

}  // namespace kestrune::model
