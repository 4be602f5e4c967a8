#pragma once
// One reader for every record read from JSON, driven by the record's field table.
//
// Object form: each member's key is matched byte for byte against the table; unknown keys
// are skipped whatever their value; a key met twice (possible only when reading from text)
// fails with "duplicate field"; a missing required key with "missing field".
// Array form: the elements are the fields in table order; a short array leaves the rest at
// their initial values unless one of them is required there; a longer one fails.
// Any other value fails with "invalid type: …, expected struct Name".
#include <bitset>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "model/read_context.h"
#include "model/read_error.h"

namespace kestrune::model {

enum class Need {
  Optional,  // absent key or element: the member keeps its initial value
  Required,  // absent key or element fails
  InArray,   // only an absent array element fails; an absent key keeps the initial value
};

template <class Record>
struct Field {
  std::string_view key;
  ReadResult<void> (*read)(const nlohmann::json& value, Record& record, ReadContext& context);
  Need need = Need::Optional;
};

inline constexpr std::size_t max_record_fields = 64;

template <class Record>
struct RecordTable {
  using record_type = Record;

  consteval RecordTable(std::string_view record_name, std::span<const Field<Record>> record_fields)
      : name(record_name), fields(record_fields) {
    if (fields.size() > max_record_fields) throw "a record table holds at most 64 fields";
  }

  std::string_view name;  // "Order" gives the expectation "struct Order"
  std::span<const Field<Record>> fields;
};

namespace detail {

template <class Member>
struct member_pointer;
template <class Record, class Value>
struct member_pointer<Value Record::*> {
  using record = Record;
};

template <class Record>
std::string struct_expectation(const RecordTable<Record>& table) {
  return "struct " + std::string(table.name);
}

template <class Record>
ReadResult<Record> read_record_object(const nlohmann::json& object, ReadContext& context,
                                      const RecordTable<Record>& table) {
  Record record{};
  std::bitset<max_record_fields> seen;
  auto each = for_each_member(object, context, [&](const MemberView& member) -> ReadResult<void> {
    for (std::size_t index = 0; index < table.fields.size(); ++index) {
      const auto& field = table.fields[index];
      if (field.key != member.key) continue;
      if (seen[index]) {
        context.mark_error_at(member.key_end);
        return std::unexpected(duplicate_field(member.key));
      }
      seen[index] = true;
      return field.read(member.value, record, context);
    }
    return {};
  });
  if (!each) return std::unexpected(std::move(each.error()));
  for (std::size_t index = 0; index < table.fields.size(); ++index) {
    if (table.fields[index].need == Need::Required && !seen[index]) {
      return std::unexpected(missing_field(table.fields[index].key));
    }
  }
  return record;
}

template <class Record>
ReadResult<Record> read_record_array(const nlohmann::json& array, ReadContext& context,
                                     const RecordTable<Record>& table) {
  Record record{};
  const auto& fields = table.fields;
  auto each = for_each_element(array, context, [&](std::size_t index, const nlohmann::json& element) -> ReadResult<void> {
    if (index >= fields.size()) return {};
    return fields[index].read(element, record, context);
  });
  if (!each) return std::unexpected(std::move(each.error()));
  const std::size_t length = array.size();
  for (std::size_t index = length; index < fields.size(); ++index) {
    if (fields[index].need != Need::Optional) {
      return std::unexpected(invalid_length(
          index, struct_expectation(table) + " with " + std::to_string(fields.size()) + " elements"));
    }
  }
  if (length > fields.size()) {
    if (context.positions()) context.mark_error_at(context.positions()->element_at(array, fields.size()));
    return std::unexpected(invalid_length(length, "fewer elements in array"));
  }
  return record;
}

}  // namespace detail

template <class Record>
ReadResult<Record> read_record(const nlohmann::json& value, ReadContext& context, const RecordTable<Record>& table) {
  if (value.is_object()) return detail::read_record_object(value, context, table);
  if (value.is_array()) return detail::read_record_array(value, context, table);
  return std::unexpected(invalid_type(value, detail::struct_expectation(table)));
}

// The table row that reads key `key` with Rule into `Member`.
template <auto Member, auto Rule>
consteval auto field(std::string_view key, Need need = Need::Optional) {
  using Record = typename detail::member_pointer<decltype(Member)>::record;
  return Field<Record>{
      key,
      [](const nlohmann::json& value, Record& record, ReadContext& context) -> ReadResult<void> {
        auto read = Rule(value, context);
        if (!read) return std::unexpected(std::move(read.error()));
        record.*Member = std::move(*read);
        return {};
      },
      need};
}

// A record table as a rule, for records nested in records and lists.
template <const auto& Table>
ReadResult<typename std::remove_cvref_t<decltype(Table)>::record_type> record_rule(const nlohmann::json& value,
                                                                                    ReadContext& context) {
  return read_record(value, context, Table);
}

}  // namespace kestrune::model
