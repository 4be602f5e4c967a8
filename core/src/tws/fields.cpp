#include "tws/fields.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kestrune::tws {

FieldWriter& FieldWriter::text(std::string_view value) {
  m_fields.emplace_back(value);
  return *this;
}

FieldWriter& FieldWriter::integer(std::int64_t value) { return text(std::to_string(value)); }

FieldWriter& FieldWriter::boolean(bool value) { return text(value ? "1" : "0"); }

FieldWriter& FieldWriter::number(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return empty();
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, *value);
  return text(std::string_view(buffer, written.ptr));
}

std::optional<std::string_view> FieldReader::next() {
  if (m_failed || m_next >= m_fields.size()) {
    m_failed = true;
    return std::nullopt;
  }
  return m_fields[m_next++];
}

std::string FieldReader::text() {
  const auto field = next();
  return field ? std::string(*field) : std::string();
}

std::int64_t FieldReader::integer() {
  const auto field = next();
  if (!field) return 0;
  const auto value = parse_integer(*field);
  if (!value) m_failed = true;
  return value.value_or(0);
}

std::int64_t FieldReader::integer_or_zero() {
  const auto field = next();
  if (!field || field->empty()) return 0;
  const auto value = parse_integer(*field);
  if (!value) m_failed = true;
  return value.value_or(0);
}

bool FieldReader::boolean() { return integer_or_zero() != 0; }

std::optional<double> FieldReader::number() {
  const auto field = next();
  if (!field || field->empty()) return std::nullopt;
  const auto value = parse_number(*field);
  if (!value) {
    m_failed = true;
    return std::nullopt;
  }
  if (*value == std::numeric_limits<double>::max()) return std::nullopt;
  return value;
}

void FieldReader::skip(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) next();
}

namespace {

std::string_view without_plus(std::string_view field) {
  // from_chars refuses a leading '+', which a decimal text may carry.
  if (field.size() > 1 && field.front() == '+' && field[1] != '-') field.remove_prefix(1);
  return field;
}

}  // namespace

std::optional<double> parse_number(std::string_view field) {
  field = without_plus(field);
  double value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_integer(std::string_view field) {
  field = without_plus(field);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

}  // namespace kestrune::tws
