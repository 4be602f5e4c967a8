#pragma once
// The field forms of the protocol: integers in decimal, booleans "0"/"1", doubles in any
// decimal form, and the empty field (or, from TWS, the largest double) for "unset".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::tws {

class FieldWriter {
 public:
  FieldWriter& text(std::string_view value);
  FieldWriter& integer(std::int64_t value);
  FieldWriter& boolean(bool value);
  // The shortest decimal text that reads back as `value`; unset → the empty field.
  FieldWriter& number(std::optional<double> value);
  FieldWriter& empty() { return text({}); }

  std::vector<std::string> take() { return std::move(m_fields); }

 private:
  std::vector<std::string> m_fields;
};

// Reads the fields of one message in order. A missing or malformed field makes the reader
// fail; every later read then fails too, so a decoder checks `ok()` once at the end.
class FieldReader {
 public:
  explicit FieldReader(const std::vector<std::string_view>& fields) : m_fields(fields) {}

  std::string text();
  std::int64_t integer();
  // An integer field that may be empty (then 0).
  std::int64_t integer_or_zero();
  bool boolean();
  // Empty, or the largest double TWS sends for "unset" → absent.
  std::optional<double> number();
  void skip(std::size_t count = 1);
  // Marks the message malformed: a field read well but holding a value out of its range.
  void fail() { m_failed = true; }

  std::size_t remaining() const { return m_failed ? 0 : m_fields.size() - m_next; }
  bool ok() const { return !m_failed; }

 private:
  std::optional<std::string_view> next();

  const std::vector<std::string_view>& m_fields;
  std::size_t m_next = 0;
  bool m_failed = false;
};

// Parses a whole field as a decimal number (an optional leading sign, digits, fraction,
// exponent); nullopt when it is anything else.
std::optional<double> parse_number(std::string_view field);
std::optional<std::int64_t> parse_integer(std::string_view field);

}  // namespace kestrune::tws
