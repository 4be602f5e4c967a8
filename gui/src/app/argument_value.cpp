/*
 * Converts single JSON values into argument types. Each failure text names what was expected and
 * what was found, as describe_json_value puts it, and ArgumentReader adds the key and command in
 * front.
 */
#include "app/argument_value.h"

#include "text/real_format.h"

namespace kestrune::app {

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::number_integer:
      // Numbers are described with their value, so 7 gives "the number 7" and a refusal shows what
      // was sent.
      return "the number " + std::to_string(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return "the number " + std::to_string(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return "the number " + text::real_json(value.get<double>());
    // Covers the library's remaining value kinds, such as binary and discarded.
    default:
      return "a value that is not JSON data";
  }
}

std::expected<std::string, std::string> as_text(const nlohmann::json& value) {
  if (!value.is_string()) return std::unexpected("expected a string, found " + describe_json_value(value));
  return value.get<std::string>();
}

std::expected<double, std::string> as_number(const nlohmann::json& value) {
  // Integer and unsigned JSON numbers pass as well and are converted to double.
  if (!value.is_number()) return std::unexpected("expected a number, found " + describe_json_value(value));
  return value.get<double>();
}

std::expected<std::vector<std::string>, std::string> as_text_list(const nlohmann::json& value) {
  if (!value.is_array()) return std::unexpected("expected an array of strings, found " + describe_json_value(value));
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_string()) {
      // texts.size() is the index of the failing item, because every earlier item was pushed, so
      // ["a", 2] reports index 1.
      return std::unexpected("expected a string at index " + std::to_string(texts.size()) + ", found " +
                             describe_json_value(item));
    }
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

namespace detail {

// With min 0, max 255 and the value -1, this gives "expected a whole number from 0 to 255, found
// the number -1".
std::string integer_range_text(std::int64_t min, std::int64_t max, const nlohmann::json& value) {
  return "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", found " +
         describe_json_value(value);
}

}  // namespace detail

}  // namespace kestrune::app
