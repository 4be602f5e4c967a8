#pragma once
// The one-line error of the record readers ("invalid type: integer `5`, expected a
// string"). It reaches the user inside broker errors, so its wording is fixed.
#include <cstddef>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace kestrune::model {

struct ReadError {
  std::string message;

  friend bool operator==(const ReadError&, const ReadError&) = default;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;

// The value found, as the messages name it: `null`, ``boolean `true` ``, ``integer `5` ``,
// ``floating point `5.0` ``, `string "x"`, `sequence`, `map`.
std::string describe_value(const nlohmann::json& value);

ReadError invalid_type(const nlohmann::json& found, std::string_view expected);
ReadError invalid_value(const nlohmann::json& found, std::string_view expected);
ReadError invalid_length(std::size_t length, std::string_view expected);
ReadError duplicate_field(std::string_view key);
ReadError missing_field(std::string_view key);

}  // namespace kestrune::model
