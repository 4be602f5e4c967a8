#pragma once
// Reads a command's arguments from its JSON object, key by key. The first failure is kept
// and refuses the call; reads after it return empty values and look at nothing. Keys that
// no read names are ignored.
//
// The object is parsed once, with the positions of its values in the text, so a record
// argument is read as the model reads records from text: a key given twice in it is refused
// (a plain tree would keep the last one silently) and its errors say where they were found.
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/argument_value.h"
#include "model/read_context.h"
#include "model/read_error.h"
#include "model/text_reader.h"

namespace kestrune::app {

class ArgumentReader {
 public:
  // A model rule that reads one record, such as a settings payload.
  template <class Record>
  using RecordRule = model::ReadResult<Record> (*)(const nlohmann::json& value, model::ReadContext& context);

  // The reader of a call's argument object, parsed from `arguments_json`, which must outlive
  // the reader; a failure is the call's refusal and names the command. `calling_window` is
  // the label of the window whose page made the call.
  static std::expected<ArgumentReader, std::string> parse(std::string_view command, std::string_view arguments_json,
                                                          std::string_view calling_window = {});

  std::string_view command() const { return m_command; }
  std::string_view calling_window() const { return m_calling_window; }

  std::string text(std::string_view key) { return required(key, as_text); }
  double number(std::string_view key) { return required(key, as_number); }
  // Absent and null both mean none.
  std::optional<double> optional_number(std::string_view key) { return optional(key, as_number); }
  std::optional<std::string> optional_text(std::string_view key) { return optional(key, as_text); }
  template <class Integer = std::int64_t>
  Integer integer(std::string_view key) {
    return required(key, as_integer<Integer>);
  }
  template <class Integer = std::int64_t>
  std::optional<Integer> optional_integer(std::string_view key) {
    return optional(key, as_integer<Integer>);
  }
  std::vector<std::string> text_list(std::string_view key) { return required(key, as_text_list); }
  // A record read by `rule` from the argument's text; a failure ends with " at line L column
  // C" of the whole argument text.
  template <class Record>
  Record record(std::string_view key, RecordRule<Record> rule);

  // The text that refuses the call, once a read has failed.
  const std::optional<std::string>& error() const { return m_error; }

 private:
  ArgumentReader(std::string_view command, std::string_view arguments_json, model::ParsedText arguments,
                 std::string_view calling_window);

  // The value under `key`, or null when absent; records a failure when `key` is absent
  // and `required` is set.
  const nlohmann::json* find(std::string_view key, bool required);
  // Where the value under `key` (present) stands in the argument text.
  std::size_t position_of(std::string_view key) const;
  void refuse(std::string_view key, const std::string& reason);

  template <class Convert>
  auto required(std::string_view key, Convert convert) -> typename decltype(convert(nlohmann::json()))::value_type {
    using T = typename decltype(convert(nlohmann::json()))::value_type;
    const nlohmann::json* value = find(key, true);
    if (value == nullptr) return T{};
    auto converted = convert(*value);
    if (!converted) {
      refuse(key, converted.error());
      return T{};
    }
    return std::move(*converted);
  }

  template <class Convert>
  auto optional(std::string_view key, Convert convert)
      -> std::optional<typename decltype(convert(nlohmann::json()))::value_type> {
    const nlohmann::json* value = find(key, false);
    if (value == nullptr || value->is_null()) return std::nullopt;
    auto converted = convert(*value);
    if (!converted) {
      refuse(key, converted.error());
      return std::nullopt;
    }
    return std::move(*converted);
  }

  std::string_view m_command;
  std::string_view m_arguments_json;
  model::ParsedText m_arguments;
  std::string_view m_calling_window;
  std::optional<std::string> m_error;
};

template <class Record>
Record ArgumentReader::record(std::string_view key, RecordRule<Record> rule) {
  const nlohmann::json* value = find(key, true);
  if (value == nullptr) return Record{};
  model::ReadContext context(m_arguments.positions);
  auto read = rule(*value, context);
  if (!read) {
    const std::size_t at = context.error_at().value_or(position_of(key));
    refuse(key, read.error().message + model::position_suffix(m_arguments_json, at));
    return Record{};
  }
  return std::move(*read);
}

}  // namespace kestrune::app
