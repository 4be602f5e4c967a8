/*
 * Turns JSON text into values for records by walking simdjson's on-demand stream. visit_document
 * copies the text into a padded per-thread buffer, hands the root value to a reader, and then
 * requires that only blanks follow. Numbers do not use simdjson's own conversion: each raw token
 * is checked against JSON's grammar and converted with from_chars, with strtod as a fallback, so
 * that kinds and values match nlohmann's parser. skip_value and to_tree recurse through containers
 * and pass a depth by value, which enter counts against max_document_depth.
 */
#include "model/json_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kestrune::model {

namespace {

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

bool is_blank(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

// The number's own text: the token runs on to the next token, blanks included.
std::string_view number_token(std::string_view token) {
  // Cuts the raw token at its first blank, so "12.5 " becomes "12.5"; without this cut the grammar
  // check below would reject the trailing blank.
  std::size_t end = 0;
  while (end < token.size() && !is_blank(token[end])) ++end;
  return token.substr(0, end);
}

// Moves past the digits at `pos`; false when there are none.
bool skip_digits(std::string_view token, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < token.size() && is_digit(token[pos])) ++pos;
  // Example: in "123," starting at 0, pos stops at 3 and the result is true; starting at the
  // comma, pos stays put and the result is false.
  return pos > start;
}

// JSON's number grammar: an optional '-', 0 or digits without a leading zero, then an
// optional fraction and exponent.
bool is_number_text(std::string_view token) {
  std::size_t pos = token.starts_with('-') ? 1 : 0;
  const std::size_t integer_start = pos;
  // token[integer_start] is read only after skip_digits has found a digit there, so the index is
  // in range. "" and "-" fail the first test, "0" passes, and "01" and "-007" fail the
  // leading-zero test.
  if (!skip_digits(token, pos) || (token[integer_start] == '0' && pos - integer_start > 1)) return false;
  // A '.' must be followed by at least one digit, so "1." fails and "1.5" passes; ++pos moves past
  // the dot before the digits are counted.
  if (pos < token.size() && token[pos] == '.' && !skip_digits(token, ++pos)) return false;
  if (pos < token.size() && (token[pos] == 'e' || token[pos] == 'E')) {
    ++pos;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) ++pos;
    // An exponent needs digits after its optional sign: "1e+5" passes, while "1e" and "1e-" fail.
    if (!skip_digits(token, pos)) return false;
  }
  // Any byte left over rejects the token, so "12a" fails.
  return pos == token.size();
}

bool is_float_token(std::string_view token) {
  // The spelling alone decides the kind: "1.0" and "1e2" count as floats even though they are
  // integral.
  return std::ranges::any_of(token, [](char byte) { return byte == '.' || byte == 'e' || byte == 'E'; });
}

// The number of a token of the grammar above; nothing when it is out of the type's range.
// simdjson's own double parsing is not used: version 3.0 misreads mantissas of many digits.
template <class Number>
std::optional<Number> number_of(std::string_view token) {
  Number number = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
  // from_chars reports an error when the value does not fit Number, and a partial parse leaves end
  // short of the token's end; both cases give nothing. For std::uint64_t, "18446744073709551616"
  // is out of range.
  if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return number;
}

// As nlohmann reads it: a double that underflows is zero or subnormal (strtod's value), one
// that overflows fails.
std::optional<double> double_of(std::string_view token) {
  // When from_chars refuses the token, strtod is asked instead. A tiny value such as "1e-400"
  // comes back as zero or a subnormal and is kept, while "1e400" comes back infinite and is
  // refused.
  if (const auto number = number_of<double>(token)) return number;
  // The copy gives strtod the terminated text it needs, since the token is only a view.
  const double rounded = std::strtod(std::string(token).c_str(), nullptr);
  if (!std::isfinite(rounded)) return std::nullopt;
  return rounded;
}

DocNumber float_number(double value) { return DocNumber{.kind = DocNumber::Kind::Float, .float_value = value}; }

// skip_value and to_tree pass depth by value, so each level raises only its own copy. A root
// container entered at 0 becomes 1, and the 129th nested container fails.
bool enter(std::size_t& depth) { return ++depth <= max_document_depth; }

// Documents and values answer `type()` alike.
template <class Source>
DocKind kind_of_source(Source& source) {
  simdjson::ondemand::json_type type;
  // A failing type() call maps to Invalid, which every caller here treats as failure.
  if (source.type().get(type)) return DocKind::Invalid;
  switch (type) {
    case simdjson::ondemand::json_type::null:
      return DocKind::Null;
    case simdjson::ondemand::json_type::boolean:
      return DocKind::Boolean;
    case simdjson::ondemand::json_type::number:
      return DocKind::Number;
    case simdjson::ondemand::json_type::string:
      return DocKind::String;
    case simdjson::ondemand::json_type::array:
      return DocKind::Array;
    case simdjson::ondemand::json_type::object:
      return DocKind::Object;
  }
  return DocKind::Invalid;
}

}  // namespace

// Unsigned values above 2^53 lose precision in the cast; for example, 2^53 + 1 becomes 2^53.
double DocNumber::as_double() const {
  switch (kind) {
    case Kind::Signed:
      return static_cast<double>(signed_value);
    case Kind::Unsigned:
      return static_cast<double>(unsigned_value);
    case Kind::Float:
      return float_value;
  }
  return float_value;
}

bool visit_document(std::string_view text, const std::function<bool(DocValue&)>& read) {
  // The parser and the buffer are per thread and reuse their memory across calls.
  thread_local simdjson::ondemand::parser parser;
  thread_local std::string padded;
  padded.assign(text);
  // simdjson may read up to SIMDJSON_PADDING bytes past the document, so the buffer is grown by
  // that much. resize fills the extra bytes with zeros, and iterate is given the real length
  // separately.
  padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
  simdjson::ondemand::document document;
  if (parser.iterate(padded.data(), text.size(), padded.size()).get(document)) return false;
  DocValue root;
  if (document.get_value().get(root) || !read(root)) return false;
  // Only blanks may follow the value.
  const char* rest = nullptr;
  // current_location returns an error once the iterator has passed the last token. A successful
  // lookup therefore means unread text remains, such as a second value, and the document is
  // refused.
  return document.current_location().get(rest) != simdjson::SUCCESS;
}

DocKind kind_of(DocValue& value) { return kind_of_source(value); }
DocKind kind_of(simdjson::ondemand::document& document) { return kind_of_source(document); }

// Examples: "42" gives Unsigned 42, "-42" gives Signed -42, "-0" gives Signed 0, "4.0" gives
// Float, "99999999999999999999" gives Float because it exceeds std::uint64_t, and "1e400" gives
// nothing.
std::optional<DocNumber> read_number_token(std::string_view raw_token) {
  const std::string_view token = number_token(raw_token);
  if (!is_number_text(token)) return std::nullopt;
  if (!is_float_token(token)) {
    // An integer beyond 64 bits reads as a double.
    if (token.starts_with('-')) {
      if (const auto number = number_of<std::int64_t>(token)) {
        return DocNumber{.kind = DocNumber::Kind::Signed, .signed_value = *number};
      }
    } else if (const auto number = number_of<std::uint64_t>(token)) {
      return DocNumber{.kind = DocNumber::Kind::Unsigned, .unsigned_value = *number};
    }
  }
  const auto number = double_of(token);
  if (!number) return std::nullopt;
  return float_number(*number);
}

std::optional<DocNumber> read_number(DocValue& value) { return read_number_token(value.raw_json_token()); }

std::optional<std::string_view> read_string(DocValue& value) {
  std::string_view text;
  if (value.get_string().get(text)) return std::nullopt;
  return text;
}

bool take_null(DocValue& value) {
  bool null = false;
  // Both an error from is_null and a non-null value give false.
  return !value.is_null().get(null) && null;
}

bool skip_value(DocValue& value, std::size_t depth) {
  switch (kind_of(value)) {
    case DocKind::Null:
      // Each scalar is read in full rather than passed over, so a bad number, escape or literal
      // fails the document.
      return take_null(value);
    case DocKind::Boolean: {
      bool boolean = false;
      return !value.get_bool().get(boolean);
    }
    case DocKind::Number:
      return read_number(value).has_value();
    case DocKind::String:
      return read_string(value).has_value();
    case DocKind::Array: {
      simdjson::ondemand::array array;
      if (!enter(depth) || value.get_array().get(array)) return false;
      for (auto item : array) {
        DocValue element;
        // Every element is checked with the same depth, which enter has already raised for this
        // array; the first failure ends the walk.
        if (item.get(element) || !skip_value(element, depth)) return false;
      }
      return true;
    }
    case DocKind::Object: {
      simdjson::ondemand::object object;
      if (!enter(depth) || value.get_object().get(object)) return false;
      for (auto field : object) {
        std::string_view key;
        DocValue member;
        // The key is unescaped rather than taken raw, so a key with a malformed escape fails.
        if (field.unescaped_key().get(key) || field.value().get(member) || !skip_value(member, depth)) return false;
      }
      return true;
    }
    case DocKind::Invalid:
      return false;
  }
  return false;
}

std::optional<nlohmann::json> to_tree(DocValue& value, std::size_t depth) {
  switch (kind_of(value)) {
    case DocKind::Null:
      if (!take_null(value)) return std::nullopt;
      // A default-constructed nlohmann::json is null.
      return nlohmann::json();
    case DocKind::Boolean: {
      bool boolean = false;
      if (value.get_bool().get(boolean)) return std::nullopt;
      return nlohmann::json(boolean);
    }
    case DocKind::Number: {
      const auto number = read_number(value);
      if (!number) return std::nullopt;
      // The DocNumber kind picks nlohmann's number type: 5 becomes number_unsigned, -5 becomes
      // number_integer, and 5.0 becomes number_float.
      switch (number->kind) {
        case DocNumber::Kind::Signed:
          return nlohmann::json(number->signed_value);
        case DocNumber::Kind::Unsigned:
          return nlohmann::json(number->unsigned_value);
        case DocNumber::Kind::Float:
          return nlohmann::json(number->float_value);
      }
      return std::nullopt;
    }
    case DocKind::String: {
      const auto text = read_string(value);
      if (!text) return std::nullopt;
      return nlohmann::json(std::string(*text));
    }
    case DocKind::Array: {
      simdjson::ondemand::array array;
      if (!enter(depth) || value.get_array().get(array)) return std::nullopt;
      auto tree = nlohmann::json::array();
      for (auto item : array) {
        DocValue element;
        if (item.get(element)) return std::nullopt;
        auto child = to_tree(element, depth);
        if (!child) return std::nullopt;
        tree.push_back(std::move(*child));
      }
      return tree;
    }
    case DocKind::Object: {
      simdjson::ondemand::object object;
      if (!enter(depth) || value.get_object().get(object)) return std::nullopt;
      auto tree = nlohmann::json::object();
      for (auto field : object) {
        std::string_view key;
        DocValue member;
        if (field.unescaped_key().get(key) || field.value().get(member)) return std::nullopt;
        auto child = to_tree(member, depth);
        if (!child) return std::nullopt;
        tree[std::string(key)] = std::move(*child);
      }
      return tree;
    }
    case DocKind::Invalid:
      return std::nullopt;
  }
  return std::nullopt;
}

std::string describe_doc_value(DocValue& value) {
  switch (kind_of(value)) {
    case DocKind::Array:
      // Containers are named without being walked, so the cost does not grow with their size or
      // depth; only scalars go through to_tree and describe_value.
      return "sequence";
    case DocKind::Object:
      return "map";
    default:
      break;
  }
  const auto scalar = to_tree(value, 0);
  // A scalar that fails to read is described as "null".
  return scalar ? describe_value(*scalar) : "null";
}

ReadError invalid_type(DocValue& found, std::string_view expected) {
  // Example: an object found where "sequence" was expected gives "invalid type: map, expected
  // sequence".
  return {"invalid type: " + describe_doc_value(found) + ", expected " + std::string(expected)};
}

}  // namespace kestrune::model
