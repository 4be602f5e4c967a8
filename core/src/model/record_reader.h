#pragma once
// One reader for every record read from JSON, driven by the record's field table.
//
// Object form: each member's key is matched byte for byte against the table; unknown keys
// are skipped whatever their value; a key met twice fails with "duplicate field" when read
// from text into a tree, and keeps its last value when read straight from a document (as a
// tree does); a missing required key fails with "missing field".
// Array form: the elements are the fields in table order; a short array leaves the rest at
// their initial values unless one of them is required there; a longer one fails.
// Any other value fails with "invalid type: …, expected struct Name".
#include <bitset>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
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
  // Null when the field's rule reads only from a tree.
  ReadResult<void> (*read_document)(DocValue& value, Record& record, ReadContext& context);
  Need need = Need::Optional;

  ReadResult<void> read_into(const nlohmann::json& value, Record& record, ReadContext& context) const {
    return read(value, record, context);
  }
  ReadResult<void> read_into(DocValue& value, Record& record, ReadContext& context) const {
    if (!read_document) return std::unexpected(ReadError{"not readable from a document"});
    return read_document(value, record, context);
  }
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

// A key met twice fails only where the reader sees every occurrence with its positions
// (text read into a tree); a document read without them keeps the last value, as a tree does.
template <class Value, class Record>
ReadResult<Record> read_record_object(Value& object, ReadContext& context, const RecordTable<Record>& table) {
  Record record{};
  std::bitset<max_record_fields> seen;
  auto each = for_each_member(object, context, [&](const BasicMemberView<Value>& member) -> ReadResult<void> {
    for (std::size_t index = 0; index < table.fields.size(); ++index) {
      const auto& field = table.fields[index];
      if (field.key != member.key) continue;
      if (seen[index] && context.positions()) {
        context.mark_error_at(member.key_end);
        return std::unexpected(duplicate_field(member.key));
      }
      seen[index] = true;
      return field.read_into(member.value, record, context);
    }
    return skip_value(member.value, context);
  });
  if (!each) return std::unexpected(std::move(each.error()));
  for (std::size_t index = 0; index < table.fields.size(); ++index) {
    if (table.fields[index].need == Need::Required && !seen[index]) {
      return std::unexpected(missing_field(table.fields[index].key));
    }
  }
  return record;
}

template <class Value, class Record>
ReadResult<Record> read_record_array(Value& array, ReadContext& context, const RecordTable<Record>& table) {
  Record record{};
  const auto& fields = table.fields;
  auto each = for_each_element(array, context, [&](std::size_t index, Value& element) -> ReadResult<void> {
    if (index >= fields.size()) return skip_value(element, context);
    return fields[index].read_into(element, record, context);
  });
  if (!each) return std::unexpected(std::move(each.error()));
  const std::size_t length = *each;
  for (std::size_t index = length; index < fields.size(); ++index) {
    if (fields[index].need != Need::Optional) {
      return std::unexpected(
          invalid_length(index, struct_expectation(table) + " with " + std::to_string(fields.size()) + " elements"));
    }
  }
  if (length > fields.size()) {
    mark_element_error(array, fields.size(), context);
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

template <class Record>
ReadResult<Record> read_record(DocValue& value, ReadContext& context, const RecordTable<Record>& table) {
  switch (kind_of(value)) {
    case DocKind::Object:
      return detail::read_record_object(value, context, table);
    case DocKind::Array:
      return detail::read_record_array(value, context, table);
    default:
      return std::unexpected(invalid_type(value, detail::struct_expectation(table)));
  }
}

namespace detail {

template <auto Member, auto Rule, class Value>
ReadResult<void> read_member(Value& value, typename member_pointer<decltype(Member)>::record& record,
                             ReadContext& context) {
  auto read = Rule(value, context);
  if (!read) return std::unexpected(std::move(read.error()));
  record.*Member = std::move(*read);
  return {};
}

}  // namespace detail

// The table row that reads key `key` with Rule into `Member`. A rule that is a plain function
// reads from trees only.
template <auto Member, auto Rule>
consteval auto field(std::string_view key, Need need = Need::Optional) {
  using Record = typename detail::member_pointer<decltype(Member)>::record;
  constexpr bool reads_documents = std::is_invocable_v<decltype(Rule), DocValue&, ReadContext&>;
  ReadResult<void> (*read_document)(DocValue&, Record&, ReadContext&) = nullptr;
  if constexpr (reads_documents) read_document = &detail::read_member<Member, Rule, DocValue>;
  return Field<Record>{key, &detail::read_member<Member, Rule, const nlohmann::json>, read_document, need};
}

// A record table as a rule, for records nested in records and lists.
template <const auto& Table>
struct RecordRule {
  using Record = typename std::remove_cvref_t<decltype(Table)>::record_type;
  ReadResult<Record> operator()(const nlohmann::json& value, ReadContext& context) const {
    return read_record(value, context, Table);
  }
  ReadResult<Record> operator()(DocValue& value, ReadContext& context) const {
    return read_record(value, context, Table);
  }
};
template <const auto& Table>
inline constexpr RecordRule<Table> record_rule{};

// A record type's own `read` as a rule, for whichever source it has a `read` for.
template <class Record>
struct RecordRead {
  template <class Value>
  auto operator()(Value& value, ReadContext& context) const -> decltype(Record::read(value, context)) {
    return Record::read(value, context);
  }
};
template <class Record>
inline constexpr RecordRead<Record> read_as{};

}  // namespace kestrune::model
