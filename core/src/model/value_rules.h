#pragma once
// The rules that read one JSON value for one field. Each rule is a function
// (const json&, ReadContext&) -> ReadResult<T>; `optional_of`, `list_of` and `map_of` make
// rules from rules, so a field table names its rule as, say, `optional_of<read_text>`.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/read_context.h"
#include "model/read_error.h"
#include "model/text_map.h"

namespace kestrune::model {

// A string only ("a string").
ReadResult<std::string> read_text(const nlohmann::json& value, ReadContext& context);
// An integer within the signed 64-bit range; a float, even 5.0, is the wrong kind ("i64").
ReadResult<std::int64_t> read_i64(const nlohmann::json& value, ReadContext& context);
// An integer within the signed 32-bit range ("i32").
ReadResult<std::int32_t> read_i32(const nlohmann::json& value, ReadContext& context);
// Any number, integers converted; a number in a string is the wrong kind ("f64").
ReadResult<double> read_f64(const nlohmann::json& value, ReadContext& context);
// true or false ("a boolean").
ReadResult<bool> read_bool(const nlohmann::json& value, ReadContext& context);
// Any value, kept as received; never fails.
ReadResult<nlohmann::json> read_any(const nlohmann::json& value, ReadContext& context);
// `lenient_text` and `lenient_number` as rules; they never fail.
ReadResult<std::optional<std::string>> read_lenient_text(const nlohmann::json& value, ReadContext& context);
ReadResult<std::optional<double>> read_lenient_number(const nlohmann::json& value, ReadContext& context);

template <auto Rule>
using rule_value_t =
    typename decltype(Rule(std::declval<const nlohmann::json&>(), std::declval<ReadContext&>()))::value_type;

// Null is absent; anything else is read by Rule.
template <auto Rule>
ReadResult<std::optional<rule_value_t<Rule>>> optional_of(const nlohmann::json& value, ReadContext& context) {
  if (value.is_null()) return std::nullopt;
  auto read = Rule(value, context);
  if (!read) return std::unexpected(std::move(read.error()));
  return std::optional<rule_value_t<Rule>>(std::move(*read));
}

// An array whose every element Rule reads ("a sequence"); one bad element fails the list.
template <auto Rule>
ReadResult<std::vector<rule_value_t<Rule>>> list_of(const nlohmann::json& value, ReadContext& context) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<rule_value_t<Rule>> list;
  list.reserve(value.size());
  auto each = for_each_element(value, context, [&](std::size_t, const nlohmann::json& element) -> ReadResult<void> {
    auto read = Rule(element, context);
    if (!read) return std::unexpected(std::move(read.error()));
    list.push_back(std::move(*read));
    return {};
  });
  if (!each) return std::unexpected(std::move(each.error()));
  return list;
}

// An object whose every member value Rule reads ("a map"); a repeated key keeps the last.
template <auto Rule>
ReadResult<std::map<std::string, rule_value_t<Rule>>> map_of(const nlohmann::json& value, ReadContext& context) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "a map"));
  std::map<std::string, rule_value_t<Rule>> map;
  auto each = for_each_member(value, context, [&](const MemberView& member) -> ReadResult<void> {
    auto read = Rule(member.value, context);
    if (!read) return std::unexpected(std::move(read.error()));
    map.insert_or_assign(std::string(member.key), std::move(*read));
    return {};
  });
  if (!each) return std::unexpected(std::move(each.error()));
  return map;
}

// Null is absent; otherwise an object of string members.
ReadResult<std::optional<TextMap>> read_text_map(const nlohmann::json& value);
ReadResult<std::optional<TextMap>> read_text_map(const nlohmann::json& value, ReadContext& context);

}  // namespace kestrune::model
