#include "model/text_reader.h"

#include <simdjson.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "model/json_document.h"
#include "text/utf8.h"

namespace kestrune::model {

namespace {

using json = nlohmann::json;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// A value's text up to the next token; empty when there is none.
std::string_view raw_token(DocValue& value) { return value.raw_json_token(); }
std::string_view raw_token(simdjson::ondemand::document& document) {
  std::string_view token;
  if (document.raw_json_token().get(token)) return {};
  return token;
}

bool is_blank(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

std::string_view trimmed(std::string_view token) {
  while (!token.empty() && is_blank(token.back())) token.remove_suffix(1);
  return token;
}

bool is_null(DocValue& value) { return take_null(value); }
std::optional<bool> boolean_of(DocValue& value) {
  bool boolean = false;
  if (value.get_bool().get(boolean)) return std::nullopt;
  return boolean;
}

// simdjson 3.0 refuses a root `true` or `false` followed by blanks; its token tells as well.
bool is_null(simdjson::ondemand::document& document) { return trimmed(raw_token(document)) == "null"; }
std::optional<bool> boolean_of(simdjson::ondemand::document& document) {
  const std::string_view token = trimmed(raw_token(document));
  if (token == "true") return true;
  if (token == "false") return false;
  return std::nullopt;
}

// Builds the tree from simdjson's document as nlohmann's DOM builder would (a repeated key
// keeps the last value) and records where each value stood: a container just after its
// opening bracket, any other value just after its last byte, a key just after its quote.
class TreeBuilder {
 public:
  TreeBuilder(const char* begin, SourcePositions& positions) : m_begin(begin), m_positions(positions) {}

  // `source` is a value or a document whose root is a scalar.
  template <class Source>
  std::optional<json> scalar(Source& source) {
    switch (kind_of(source)) {
      case DocKind::Null:
        if (!is_null(source)) return std::nullopt;
        return json();
      case DocKind::Boolean: {
        const auto boolean = boolean_of(source);
        if (!boolean) return std::nullopt;
        return json(*boolean);
      }
      case DocKind::Number: {
        const auto number = read_number_token(raw_token(source));
        if (!number) return std::nullopt;
        switch (number->kind) {
          case DocNumber::Kind::Signed:
            return json(number->signed_value);
          case DocNumber::Kind::Unsigned:
            return json(number->unsigned_value);
          case DocNumber::Kind::Float:
            return json(number->float_value);
        }
        return std::nullopt;
      }
      case DocKind::String: {
        std::string_view text;
        if (source.get_string().get(text)) return std::nullopt;
        return json(std::string(text));
      }
      default:
        return std::nullopt;
    }
  }

  std::optional<json> value(DocValue& value, std::size_t depth) {
    switch (kind_of(value)) {
      case DocKind::Array:
        return array(value, depth);
      case DocKind::Object:
        return object(value, depth);
      default:
        return scalar(value);
    }
  }

  // Where a value stands, taken before the value is read.
  template <class Source>
  std::optional<std::size_t> position_of(Source& source) const {
    const std::string_view token = raw_token(source);
    if (token.empty()) return std::nullopt;
    if (token.front() == '[' || token.front() == '{') return offset(token.data() + 1);
    return offset(token.data() + trimmed(token).size());
  }

 private:
  std::optional<json> array(DocValue& value, std::size_t depth) {
    simdjson::ondemand::array elements;
    if (++depth > max_text_depth || value.get_array().get(elements)) return std::nullopt;
    json tree = json::array();
    auto& positions = m_positions.add_array(tree);
    for (auto item : elements) {
      DocValue element;
      if (item.get(element)) return std::nullopt;
      const auto at = position_of(element);
      auto child = this->value(element, depth);
      if (!at || !child) return std::nullopt;
      positions.push_back(*at);
      tree.push_back(std::move(*child));
    }
    return tree;
  }

  std::optional<json> object(DocValue& value, std::size_t depth) {
    simdjson::ondemand::object members;
    if (++depth > max_text_depth || value.get_object().get(members)) return std::nullopt;
    json tree = json::object();
    auto& positions = m_positions.add_object(tree);
    for (auto item : members) {
      simdjson::ondemand::field field;
      std::string_view key;
      if (std::move(item).get(field)) return std::nullopt;
      const char* key_start = field.key().raw();
      if (field.unescaped_key().get(key)) return std::nullopt;
      DocValue& member = field.value();
      const auto at = position_of(member);
      auto child = this->value(member, depth);
      if (!at || !child) return std::nullopt;
      positions.push_back({std::string(key), key_end(key_start), *at});
      tree[std::string(key)] = std::move(*child);
    }
    return tree;
  }

  // Just after the closing quote of the key whose text starts at `key_start`.
  std::size_t key_end(const char* key_start) const {
    const char* at = key_start;
    while (*at != '"') at += *at == '\\' ? 2 : 1;
    return offset(at + 1);
  }

  std::size_t offset(const char* at) const { return static_cast<std::size_t>(at - m_begin); }

  const char* m_begin;
  SourcePositions& m_positions;
};

// nlohmann's texts start with "[json.exception.…] " and, for syntax errors, its own
// "parse error at line …, column …: "; we give the position in our own words.
std::string plain_message(const json::exception& error) {
  std::string_view message = error.what();
  if (message.starts_with('[')) {
    if (const auto end = message.find("] "); end != std::string_view::npos) message.remove_prefix(end + 2);
  }
  if (message.starts_with("parse error")) {
    if (const auto end = message.find(": "); end != std::string_view::npos) message.remove_prefix(end + 2);
  }
  return text::to_valid_utf8(message);  // its "last read" bytes may end inside a character
}

// The offset of the first byte outside strings for which `stop` holds, or the text's size;
// exact in a text that is valid JSON up to there.
template <class Stop>
std::size_t find_outside_strings(std::string_view text, Stop stop) {
  bool in_string = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (in_string) {
      if (byte == '\\') {
        ++at;  // the escaped byte cannot end the string
      } else if (byte == '"') {
        in_string = false;
      }
    } else if (byte == '"') {
      in_string = true;
    } else if (stop(byte)) {
      return at;
    }
  }
  return text.size();
}

// Just after the first bracket that opens a container nested deeper than allowed.
std::size_t too_deep_at(std::string_view text) {
  std::size_t depth = 0;
  const std::size_t at = find_outside_strings(text, [&depth](char byte) {
    if (byte == '[' || byte == '{') return ++depth > max_text_depth;
    if (byte == ']' || byte == '}') --depth;
    return false;
  });
  return std::min(at + 1, text.size());
}

// What nlohmann's parser lets pass although only whitespace may surround the value: it skips
// a leading byte order mark and takes a zero byte outside a string for the end of the text.
ReadError fault_outside_the_value(std::string_view text) {
  if (text.starts_with(byte_order_mark)) {
    return ReadError{"unexpected byte order mark" + position_suffix(text, byte_order_mark.size())};
  }
  const std::size_t zero = find_outside_strings(text, [](char byte) { return byte == '\0'; });
  if (zero < text.size()) return ReadError{"unexpected zero byte after the value" + position_suffix(text, zero + 1)};
  return ReadError{"invalid JSON" + position_suffix(text, 0)};
}

// Walks the text with nlohmann's parser only to word the first fault, as its texts are the
// ones users have always seen.
class FaultFinder {
 public:
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::number_integer_t) { return true; }
  bool number_unsigned(json::number_unsigned_t) { return true; }
  bool number_float(json::number_float_t, const json::string_t&) { return true; }
  bool string(json::string_t&) { return true; }
  bool binary(json::binary_t&) { return false; }
  bool key(json::string_t&) { return true; }
  bool start_object(std::size_t) { return enter(); }
  bool end_object() { return leave(); }
  bool start_array(std::size_t) { return enter(); }
  bool end_array() { return leave(); }

  bool parse_error(std::size_t position, const std::string&, const json::exception& error) {
    m_fault = ReadError{plain_message(error) + position_suffix(m_text, position)};
    return false;
  }

  explicit FaultFinder(std::string_view text) : m_text(text) {}

  ReadError fault() {
    json::sax_parse(m_text.begin(), m_text.end(), this);
    if (m_fault) return std::move(*m_fault);
    return fault_outside_the_value(m_text);
  }

 private:
  bool enter() {
    if (++m_depth <= max_text_depth) return true;
    m_fault = ReadError{"recursion limit exceeded" + position_suffix(m_text, too_deep_at(m_text))};
    return false;
  }
  bool leave() {
    --m_depth;
    return true;
  }

  std::string_view m_text;
  std::size_t m_depth = 0;
  std::optional<ReadError> m_fault;
};

bool only_blanks(std::string_view rest) { return std::ranges::all_of(rest, is_blank); }

std::optional<ParsedText> build(std::string_view text) {
  thread_local simdjson::ondemand::parser parser;
  thread_local std::string padded;
  padded.assign(text);
  padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
  simdjson::ondemand::document document;
  if (parser.iterate(padded.data(), text.size(), padded.size()).get(document)) return std::nullopt;

  ParsedText parsed;
  TreeBuilder builder(padded.data(), parsed.positions);
  const auto root_at = builder.position_of(document);
  bool scalar = false;
  if (!root_at || document.is_scalar().get(scalar)) return std::nullopt;
  parsed.positions.set_root_at(*root_at);
  if (scalar) {
    auto value = builder.scalar(document);
    // The token runs on to the next one, so anything but blanks after it is a second value.
    if (!value || !only_blanks(text.substr(*root_at))) return std::nullopt;
    parsed.value = std::move(*value);
    return parsed;
  }
  DocValue root;
  if (document.get_value().get(root)) return std::nullopt;
  auto value = builder.value(root, 0);
  const char* rest = nullptr;
  if (!value || document.current_location().get(rest) == simdjson::SUCCESS) return std::nullopt;
  parsed.value = std::move(*value);
  return parsed;
}

}  // namespace

std::string position_suffix(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const auto line = 1 + std::ranges::count(before, '\n');
  const auto line_start = before.rfind('\n');
  const std::size_t column = line_start == std::string_view::npos ? before.size() : before.size() - line_start - 1;
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

ReadResult<ParsedText> parse_json_text(std::string_view text) {
  if (auto parsed = build(text)) return std::move(*parsed);
  return std::unexpected(FaultFinder(text).fault());
}

}  // namespace kestrune::model
