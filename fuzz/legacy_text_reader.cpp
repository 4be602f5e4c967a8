// The tree reader built on nlohmann's parser, kept only to compare the one reader against.
#include "legacy_text_reader.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "text/utf8.h"

namespace kestrune::model {

namespace {

using json = nlohmann::json;

// An input iterator over the text that leaves behind how far the parser has read, so the
// tree builder knows where each value ends.
class TrackedCursor {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedCursor(const char* at, const char** read_up_to) : m_at(at), m_read_up_to(read_up_to) {}

  reference operator*() const { return *m_at; }
  TrackedCursor& operator++() {
    *m_read_up_to = ++m_at;
    return *this;
  }
  TrackedCursor operator++(int) {
    TrackedCursor before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedCursor& other) const { return m_at == other.m_at; }

 private:
  const char* m_at;
  const char** m_read_up_to;
};

bool is_number_byte(char byte) {
  return (byte >= '0' && byte <= '9') || byte == '.' || byte == 'e' || byte == 'E' || byte == '+' || byte == '-';
}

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

// Builds the tree as nlohmann's own DOM builder does (a repeated key keeps the last value)
// and records where each value stood.
class TreeBuilder {
 public:
  TreeBuilder(const char* begin, const char* const& read_up_to, ParsedText& parsed)
      : m_begin(begin), m_read_up_to(read_up_to), m_parsed(parsed) {}

  bool null() { return place(json(nullptr), read_offset()); }
  bool boolean(bool value) { return place(json(value), read_offset()); }
  bool number_integer(json::number_integer_t value) { return place(json(value), number_end()); }
  bool number_unsigned(json::number_unsigned_t value) { return place(json(value), number_end()); }
  bool number_float(json::number_float_t value, const json::string_t&) { return place(json(value), number_end()); }
  bool string(json::string_t& value) { return place(json(std::move(value)), read_offset()); }
  bool binary(json::binary_t&) { return false; }  // JSON text has no binary values

  bool start_object(std::size_t) {
    if (!enter()) return false;
    json* object = slot(json::object(), read_offset());
    m_stack.push_back({object, &m_parsed.positions.add_object(*object), nullptr});
    return true;
  }

  bool key(json::string_t& name) {
    Open& open = m_stack.back();
    open.members->push_back({name, read_offset(), 0});
    m_member_slot = &(*open.node)[name];
    return true;
  }

  bool end_object() {
    m_stack.pop_back();
    return true;
  }

  bool start_array(std::size_t) {
    if (!enter()) return false;
    json* array = slot(json::array(), read_offset());
    m_stack.push_back({array, nullptr, &m_parsed.positions.add_array(*array)});
    return true;
  }

  bool end_array() {
    m_stack.pop_back();
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const json::exception& error) {
    m_error = {plain_message(error), position};
    return false;
  }

  // The first error and the byte offset it names.
  const std::optional<std::pair<std::string, std::size_t>>& error() const { return m_error; }

 private:
  struct Open {
    json* node;
    std::vector<SourcePositions::Member>* members;  // for an object
    std::vector<std::size_t>* elements;             // for an array
  };

  std::size_t read_offset() const { return static_cast<std::size_t>(m_read_up_to - m_begin); }

  // The parser reads one byte past a number (unless the text ends there) and puts it back.
  std::size_t number_end() const {
    const std::size_t offset = read_offset();
    return offset > 0 && !is_number_byte(m_begin[offset - 1]) ? offset - 1 : offset;
  }

  bool enter() {
    if (m_stack.size() < max_text_depth) return true;
    m_error = {"recursion limit exceeded", read_offset()};
    return false;
  }

  bool place(json value, std::size_t at) {
    slot(std::move(value), at);
    return true;
  }

  json* slot(json value, std::size_t at) {
    if (m_stack.empty()) {
      m_parsed.value = std::move(value);
      m_parsed.positions.set_root_at(at);
      return &m_parsed.value;
    }
    Open& open = m_stack.back();
    if (open.elements) {
      open.elements->push_back(at);
      auto& array = open.node->get_ref<json::array_t&>();
      array.push_back(std::move(value));
      return &array.back();
    }
    open.members->back().value_at = at;
    *m_member_slot = std::move(value);
    return m_member_slot;
  }

  const char* m_begin;
  const char* const& m_read_up_to;
  ParsedText& m_parsed;
  std::vector<Open> m_stack;
  json* m_member_slot = nullptr;
  std::optional<std::pair<std::string, std::size_t>> m_error;
};

}  // namespace

ReadResult<ParsedText> legacy_parse_json_text(std::string_view text) {
  ParsedText parsed;
  const char* read_up_to = text.data();
  TreeBuilder builder(text.data(), read_up_to, parsed);
  try {
    const bool ok = json::sax_parse(TrackedCursor(text.data(), &read_up_to),
                                    TrackedCursor(text.data() + text.size(), &read_up_to), &builder);
    if (ok) return parsed;
  } catch (const json::exception& error) {
    return std::unexpected(ReadError{plain_message(error) + position_suffix(text, read_up_to - text.data())});
  }
  if (const auto& error = builder.error()) {
    return std::unexpected(ReadError{error->first + position_suffix(text, error->second)});
  }
  return std::unexpected(ReadError{"invalid JSON" + position_suffix(text, read_up_to - text.data())});
}

}  // namespace kestrune::model
