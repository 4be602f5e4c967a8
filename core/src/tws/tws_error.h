#pragma once
// The error of every fallible TWS client operation: one line of text, which the adapter puts
// after its own prefix.
#include <expected>
#include <string>

namespace kestrune::tws {

struct TwsError {
  std::string text;
  friend bool operator==(const TwsError&, const TwsError&) = default;
};

template <class T>
using TwsResult = std::expected<T, TwsError>;

}  // namespace kestrune::tws
