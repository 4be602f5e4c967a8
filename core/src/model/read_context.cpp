#include "model/read_context.h"

namespace kestrune::model {

namespace {

const void* storage_of(const nlohmann::json& value) {
  if (value.is_object()) return &value.get_ref<const nlohmann::json::object_t&>();
  if (value.is_array()) return &value.get_ref<const nlohmann::json::array_t&>();
  return nullptr;
}

}  // namespace

const std::vector<SourcePositions::Member>* SourcePositions::members(const nlohmann::json& object) const {
  const auto found = m_objects.find(storage_of(object));
  return found == m_objects.end() ? nullptr : &found->second;
}

std::optional<std::size_t> SourcePositions::element_at(const nlohmann::json& array, std::size_t index) const {
  const auto found = m_arrays.find(storage_of(array));
  if (found == m_arrays.end() || index >= found->second.size()) return std::nullopt;
  return found->second[index];
}

// A container replaced by a repeated key frees its storage, which a later container may
// reuse: each new container therefore starts a fresh entry.
std::vector<SourcePositions::Member>& SourcePositions::add_object(const nlohmann::json& object) {
  auto& members = m_objects[storage_of(object)];
  members.clear();
  return members;
}

std::vector<std::size_t>& SourcePositions::add_array(const nlohmann::json& array) {
  auto& elements = m_arrays[storage_of(array)];
  elements.clear();
  return elements;
}

}  // namespace kestrune::model
