#pragma once
// The rules that read one JSON value for one field. Each rule reads from a tree
// (const json&) and from a document being read (DocValue&) with the same outcome, and gives
// ReadResult<T>; `optional_of`, `list_of` and `map_of` make rules from rules, so a field
// table names its rule as, say, `optional_of<read_text>`.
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
struct ReadText {
  ReadResult<std::string> operator()(const nlohmann::json& value, ReadContext& context) const;
  ReadResult<std::string> operator()(DocValue& value, ReadContext& context) const;
};
inline constexpr ReadText read_text{};

// An integer within the signed 64-bit range; a float, even 5.0, is the wrong kind ("i64").
struct ReadI64 {
  ReadResult<std::int64_t> operator()(const nlohmann::json& value, ReadContext& context) const;
  ReadResult<std::int64_t> operator()(DocValue& value, ReadContext& context) const;
};
inline constexpr ReadI64 read_i64{};

// An integer within the signed 32-bit range ("i32").
struct ReadI32 {
  ReadResult<std::int32_t> operator()(const nlohmann::json& value, ReadContext& context) const;
  ReadResult<std::int32_t> operator()(DocValue& value, ReadContext& context) const;
};
inline constexpr ReadI32 read_i32{};

// Any number, integers converted; a number in a string is the wrong kind ("f64").
struct ReadF64 {
  ReadResult<double> operator()(const nlohmann::json& value, ReadContext& context) const;
  ReadResult<double> operator()(DocValue& value, ReadContext& context) const;
};
inline constexpr ReadF64 read_f64{};

// true or false ("a boolean").
struct ReadBool {
  ReadResult<bool> operator()(const nlohmann::json& value, ReadContext& context) const;
  ReadResult<bool> operator()(DocValue& value, ReadContext& context) const;
};
inline constexpr ReadBool read_bool{};

// Any value, kept as received; never fails on a tree.
struct ReadAny {
  ReadResult<nlohmann::json> operator()(const nlohmann::json& value, ReadContext& context) const;
  ReadResult<nlohmann::json> operator()(DocValue& value, ReadContext& context) const;
};
inline constexpr ReadAny read_any{};

// `lenient_text` and `lenient_number` as rules; they never fail on a tree.
struct ReadLenientText {
  ReadResult<std::optional<std::string>> operator()(const nlohmann::json& value, ReadContext& context) const;
  ReadResult<std::optional<std::string>> operator()(DocValue& value, ReadContext& context) const;
};
inline constexpr ReadLenientText read_lenient_text{};

struct ReadLenientNumber {
  ReadResult<std::optional<double>> operator()(const nlohmann::json& value, ReadContext& context) const;
  ReadResult<std::optional<double>> operator()(DocValue& value, ReadContext& context) const;
};
inline constexpr ReadLenientNumber read_lenient_number{};

template <auto Rule>
using rule_value_t =
    typename decltype(Rule(std::declval<const nlohmann::json&>(), std::declval<ReadContext&>()))::value_type;

namespace detail {

inline bool is_null(const nlohmann::json& value) { return value.is_null(); }
inline bool is_null(DocValue& value) { return kind_of(value) == DocKind::Null && take_null(value); }
inline bool is_array(const nlohmann::json& value) { return value.is_array(); }
inline bool is_array(DocValue& value) { return kind_of(value) == DocKind::Array; }
inline bool is_object(const nlohmann::json& value) { return value.is_object(); }
inline bool is_object(DocValue& value) { return kind_of(value) == DocKind::Object; }

}  // namespace detail

// Null is absent; anything else is read by Rule.
template <auto Rule>
struct OptionalOf {
  template <class Value>
  ReadResult<std::optional<rule_value_t<Rule>>> operator()(
      Value& value, ReadContext& context) const requires std::is_invocable_v<decltype(Rule), Value&, ReadContext&> {
    if (detail::is_null(value)) return std::nullopt;
    auto read = Rule(value, context);
    if (!read) return std::unexpected(std::move(read.error()));
    return std::optional<rule_value_t<Rule>>(std::move(*read));
  }
};
template <auto Rule>
inline constexpr OptionalOf<Rule> optional_of{};

// An array whose every element Rule reads ("a sequence"); one bad element fails the list.
template <auto Rule>
struct ListOf {
  template <class Value>
  ReadResult<std::vector<rule_value_t<Rule>>> operator()(
      Value& value, ReadContext& context) const requires std::is_invocable_v<decltype(Rule), Value&, ReadContext&> {
    if (!detail::is_array(value)) return std::unexpected(invalid_type(value, "a sequence"));
    std::vector<rule_value_t<Rule>> list;
    auto each = for_each_element(value, context, [&](std::size_t, Value& element) -> ReadResult<void> {
      auto read = Rule(element, context);
      if (!read) return std::unexpected(std::move(read.error()));
      list.push_back(std::move(*read));
      return {};
    });
    if (!each) return std::unexpected(std::move(each.error()));
    return list;
  }
};
template <auto Rule>
inline constexpr ListOf<Rule> list_of{};

// An object whose every member value Rule reads ("a map"); a repeated key keeps the last.
template <auto Rule>
struct MapOf {
  template <class Value>
  ReadResult<std::map<std::string, rule_value_t<Rule>>> operator()(
      Value& value, ReadContext& context) const requires std::is_invocable_v<decltype(Rule), Value&, ReadContext&> {
    if (!detail::is_object(value)) return std::unexpected(invalid_type(value, "a map"));
    std::map<std::string, rule_value_t<Rule>> map;
    auto each = for_each_member(value, context, [&](const BasicMemberView<Value>& member) -> ReadResult<void> {
      auto read = Rule(member.value, context);
      if (!read) return std::unexpected(std::move(read.error()));
      map.insert_or_assign(std::string(member.key), std::move(*read));
      return {};
    });
    if (!each) return std::unexpected(std::move(each.error()));
    return map;
  }
};
template <auto Rule>
inline constexpr MapOf<Rule> map_of{};

// Null is absent; otherwise an object of string members.
ReadResult<std::optional<TextMap>> read_text_map(const nlohmann::json& value);
ReadResult<std::optional<TextMap>> read_text_map(const nlohmann::json& value, ReadContext& context);

}  // namespace kestrune::model
