#pragma once
// What a reader knows beyond the value in hand: where the tree's values stood in the JSON
// text it was parsed from (only when it was), and where the first error was found.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/json_document.h"
#include "model/read_error.h"

namespace kestrune::model {

// Byte offsets of the values of one parsed tree in its text. A container stands just after
// its opening bracket, any other value just after its last byte. Containers are found by the
// address of their storage, which moving the tree keeps; a copy of the tree is not covered.
class SourcePositions {
 public:
  struct Member {
    std::string key;
    std::size_t key_end = 0;  // just after the key's closing quote
    std::size_t value_at = 0;
  };

  // The members of `object` in document order, repeated keys included; null when `object`
  // does not belong to the parsed tree.
  const std::vector<Member>* members(const nlohmann::json& object) const;
  std::optional<std::size_t> element_at(const nlohmann::json& array, std::size_t index) const;
  std::size_t root_at() const { return m_root_at; }

  // Filled by the text parser as it builds the tree.
  std::vector<Member>& add_object(const nlohmann::json& object);
  std::vector<std::size_t>& add_array(const nlohmann::json& array);
  void set_root_at(std::size_t offset) { m_root_at = offset; }

 private:
  std::unordered_map<const void*, std::vector<Member>> m_objects;
  std::unordered_map<const void*, std::vector<std::size_t>> m_arrays;
  std::size_t m_root_at = 0;
};

class ReadContext {
 public:
  ReadContext() = default;
  explicit ReadContext(const SourcePositions& positions) : m_positions(&positions) {}

  const SourcePositions* positions() const { return m_positions; }

  // The innermost reader that knows where the failing value stood marks it first; outer
  // readers' marks are then ignored.
  void mark_error_at(std::optional<std::size_t> offset) {
    if (!m_error_at) m_error_at = offset;
  }
  std::optional<std::size_t> error_at() const { return m_error_at; }

  // How many containers enclose the value being read from a document.
  std::size_t& document_depth() { return m_document_depth; }

 private:
  const SourcePositions* m_positions = nullptr;
  std::optional<std::size_t> m_error_at;
  std::size_t m_document_depth = 0;
};

// Marks where element `index` of `array` stood, when that is known.
inline void mark_element_error(const nlohmann::json& array, std::size_t index, ReadContext& context) {
  if (context.positions()) context.mark_error_at(context.positions()->element_at(array, index));
}
inline void mark_element_error(DocValue&, std::size_t, ReadContext&) {}

template <class Value>
struct BasicMemberView {
  std::string_view key;
  Value& value;
  std::optional<std::size_t> key_end;  // known only when read from text
};
using MemberView = BasicMemberView<const nlohmann::json>;
using DocMember = BasicMemberView<DocValue>;

// Visits the members of `object` in reading order: document order with repeated keys (each
// seeing the last value) when read from text, else the tree's byte order of keys. Stops at
// the first failing visit and marks the position of that member's value.
template <class Visit>
ReadResult<void> for_each_member(const nlohmann::json& object, ReadContext& context, Visit&& visit) {
  const auto* members = context.positions() ? context.positions()->members(object) : nullptr;
  if (members) {
    for (const auto& member : *members) {
      const auto found = object.find(member.key);
      auto result = visit(MemberView{member.key, *found, member.key_end});
      if (!result) {
        context.mark_error_at(member.value_at);
        return result;
      }
    }
    return {};
  }
  for (const auto& [key, value] : object.get_ref<const nlohmann::json::object_t&>()) {
    auto result = visit(MemberView{key, value, std::nullopt});
    if (!result) return result;
  }
  return {};
}

// Visits `array`'s elements in order; stops at the first failing visit and marks where
// that element stood. Gives the number of elements.
template <class Visit>
ReadResult<std::size_t> for_each_element(const nlohmann::json& array, ReadContext& context, Visit&& visit) {
  const auto& elements = array.get_ref<const nlohmann::json::array_t&>();
  for (std::size_t index = 0; index < elements.size(); ++index) {
    auto result = visit(index, elements[index]);
    if (!result) {
      mark_element_error(array, index, context);
      return std::unexpected(std::move(result.error()));
    }
  }
  return elements.size();
}

namespace detail {

// Counts one more container around the values read inside it, and one less on leaving.
class DocumentLevel {
 public:
  explicit DocumentLevel(ReadContext& context) : m_depth(context.document_depth()) { ++m_depth; }
  ~DocumentLevel() { --m_depth; }
  DocumentLevel(const DocumentLevel&) = delete;
  DocumentLevel& operator=(const DocumentLevel&) = delete;
  bool too_deep() const { return m_depth > max_document_depth; }

 private:
  std::size_t& m_depth;
};

inline ReadError invalid_document() { return {"invalid JSON"}; }

}  // namespace detail

// The same over a document: every occurrence of a repeated key is visited, in document
// order. A visit must take or skip the value it is given.
template <class Visit>
ReadResult<void> for_each_member(DocValue& object, ReadContext& context, Visit&& visit) {
  const detail::DocumentLevel level(context);
  simdjson::ondemand::object members;
  if (level.too_deep() || object.get_object().get(members)) return std::unexpected(detail::invalid_document());
  for (auto field : members) {
    std::string_view key;
    DocValue value;
    if (field.unescaped_key().get(key) || field.value().get(value)) return std::unexpected(detail::invalid_document());
    auto result = visit(DocMember{key, value, std::nullopt});
    if (!result) return result;
  }
  return {};
}

template <class Visit>
ReadResult<std::size_t> for_each_element(DocValue& array, ReadContext& context, Visit&& visit) {
  const detail::DocumentLevel level(context);
  simdjson::ondemand::array elements;
  if (level.too_deep() || array.get_array().get(elements)) return std::unexpected(detail::invalid_document());
  std::size_t count = 0;
  for (auto item : elements) {
    DocValue element;
    if (item.get(element)) return std::unexpected(detail::invalid_document());
    auto result = visit(count, element);
    if (!result) return std::unexpected(std::move(result.error()));
    ++count;
  }
  return count;
}

// Checks a value that is not kept.
inline ReadResult<void> skip_value(const nlohmann::json&, ReadContext&) { return {}; }
inline ReadResult<void> skip_value(DocValue& value, ReadContext& context) {
  if (!skip_value(value, context.document_depth())) return std::unexpected(detail::invalid_document());
  return {};
}

}  // namespace kestrune::model
