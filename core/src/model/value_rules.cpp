/*
 * Implements the single-value rules in two overloads each: one checks a parsed tree's kind and
 * converts it, the other checks a document value's kind before consuming it. The document integer
 * rules convert the number to a tree first and then take the tree path, so both inputs accept and
 * reject the same numbers. A kind mismatch gives invalid_type, an integer out of range gives
 * invalid_value, and a value that fails to read after its kind was checked gives "invalid JSON".
 * The lenient rules and read_text_map build on lenient_text, lenient_number, read_any and map_of.
 */
#include "model/value_rules.h"

#include <limits>

#include "model/lenient_value.h"

namespace kestrune::model {

namespace {

// Kept apart from kind and range errors; it reports only a failure to read the document value
// itself.
ReadError unreadable() { return {"invalid JSON"}; }

// Integers by their JSON kind: a float is the wrong kind, an integer out of range a wrong value.
template <class Integer>
ReadResult<Integer> read_integer(const nlohmann::json& value, std::string_view expected) {
  using Limits = std::numeric_limits<Integer>;
  // The unsigned check must come first, because is_number_integer is also true for unsigned
  // values. Without it, 18446744073709551615 would be read as a signed int64. For i32, 3000000000
  // arrives here and exceeds 2147483647, so it is an invalid value.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(Limits::max())) return std::unexpected(invalid_value(value, expected));
    return static_cast<Integer>(number);
  }
  // Negative integers land here. For i32, -5 is within range and is narrowed, while -3000000000 is
  // below Limits::min() and is rejected.
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < Limits::min() || number > Limits::max()) return std::unexpected(invalid_value(value, expected));
    return static_cast<Integer>(number);
  }
  // Floats reach this line, so 5.0 is the wrong kind rather than a wrong value.
  return std::unexpected(invalid_type(value, expected));
}

// The number as the tree holds it, so that both give the same outcome.
template <class Integer>
ReadResult<Integer> read_integer(DocValue& value, std::string_view expected) {
  if (kind_of(value) != DocKind::Number) return std::unexpected(invalid_type(value, expected));
  // Converting the number to a tree lets the tree overload decide integer against float and check
  // the range. A document and a tree then give the same outcome for, say, 5.0 or 2^40.
  const auto number = to_tree(value, 0);
  if (!number) return std::unexpected(unreadable());
  return read_integer<Integer>(*number, expected);
}

}  // namespace

ReadResult<std::string> ReadText::operator()(const nlohmann::json& value, ReadContext&) const {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  // Returns a copy of the tree's string.
  return value.get_ref<const std::string&>();
}

ReadResult<std::string> ReadText::operator()(DocValue& value, ReadContext&) const {
  if (kind_of(value) != DocKind::String) return std::unexpected(invalid_type(value, "a string"));
  // Reading can still fail after the kind check; the text is then copied into an owned
  // std::string.
  const auto text = read_string(value);
  if (!text) return std::unexpected(unreadable());
  return std::string(*text);
}

ReadResult<std::int64_t> ReadI64::operator()(const nlohmann::json& value, ReadContext&) const {
  return read_integer<std::int64_t>(value, "i64");
}

ReadResult<std::int64_t> ReadI64::operator()(DocValue& value, ReadContext&) const {
  return read_integer<std::int64_t>(value, "i64");
}

ReadResult<std::int32_t> ReadI32::operator()(const nlohmann::json& value, ReadContext&) const {
  return read_integer<std::int32_t>(value, "i32");
}

ReadResult<std::int32_t> ReadI32::operator()(DocValue& value, ReadContext&) const {
  return read_integer<std::int32_t>(value, "i32");
}

ReadResult<double> ReadF64::operator()(const nlohmann::json& value, ReadContext&) const {
  if (!value.is_number()) return std::unexpected(invalid_type(value, "f64"));
  // Integers are accepted and converted to double; beyond 2^53 they lose precision.
  return value.get<double>();
}

ReadResult<double> ReadF64::operator()(DocValue& value, ReadContext&) const {
  if (kind_of(value) != DocKind::Number) return std::unexpected(invalid_type(value, "f64"));
  const auto number = read_number(value);
  if (!number) return std::unexpected(unreadable());
  return number->as_double();
}

ReadResult<bool> ReadBool::operator()(const nlohmann::json& value, ReadContext&) const {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

ReadResult<bool> ReadBool::operator()(DocValue& value, ReadContext&) const {
  bool boolean = false;
  if (kind_of(value) != DocKind::Boolean) return std::unexpected(invalid_type(value, "a boolean"));
  // get returns a nonzero error code on failure, which is reported as unreadable.
  if (value.get_bool().get(boolean)) return std::unexpected(unreadable());
  return boolean;
}

ReadResult<nlohmann::json> ReadAny::operator()(const nlohmann::json& value, ReadContext&) const { return value; }

ReadResult<nlohmann::json> ReadAny::operator()(DocValue& value, ReadContext& context) const {
  // Copies the whole value, with any nesting, into a tree that the caller owns.
  auto tree = to_tree(value, context.document_depth());
  if (!tree) return std::unexpected(unreadable());
  return std::move(*tree);
}

ReadResult<std::optional<std::string>> ReadLenientText::operator()(const nlohmann::json& value, ReadContext&) const {
  return lenient_text(value);
}

ReadResult<std::optional<std::string>> ReadLenientText::operator()(DocValue& value, ReadContext& context) const {
  // Strings are taken as they are. Any other kind is first copied into a tree and then judged by
  // lenient_text, the same function the tree overload uses.
  if (kind_of(value) == DocKind::String) {
    const auto text = read_string(value);
    if (!text) return std::unexpected(unreadable());
    return std::string(*text);
  }
  auto tree = read_any(value, context);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return lenient_text(*tree);
}

ReadResult<std::optional<double>> ReadLenientNumber::operator()(const nlohmann::json& value, ReadContext&) const {
  return lenient_number(value);
}

ReadResult<std::optional<double>> ReadLenientNumber::operator()(DocValue& value, ReadContext& context) const {
  // A non-number is consumed with skip_value and read as absent; only a failed skip is an error.
  // Numbers go through read_f64.
  if (kind_of(value) != DocKind::Number) {
    auto skipped = skip_value(value, context);
    if (!skipped) return std::unexpected(std::move(skipped.error()));
    return std::nullopt;
  }
  return read_f64(value, context);
}

ReadResult<std::optional<TextMap>> read_text_map(const nlohmann::json& value, ReadContext& context) {
  // Null is absent. Otherwise map_of reads an object of strings, and for a repeated key the last
  // value wins.
  return optional_of<map_of<read_text>>(value, context);
}

ReadResult<std::optional<TextMap>> read_text_map(const nlohmann::json& value) {
  // For callers without a context, a fresh default-constructed context is used.
  ReadContext context;
  return read_text_map(value, context);
}

}  // namespace kestrune::model
