#pragma once
// Owner of one reference to a GObject: it never adds a reference, it only drops the one it
// was given. For locals, g_autoptr serves the same purpose.
#include <glib-object.h>

#include <utility>

namespace kestrune::shell {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  explicit GObjectPtr(T* adopted) : m_object(adopted) {}
  GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    GObjectPtr(std::move(other)).swap(*this);
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() {
    if (m_object != nullptr) g_object_unref(m_object);
  }

  T* get() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  void swap(GObjectPtr& other) noexcept { std::swap(m_object, other.m_object); }

 private:
  T* m_object = nullptr;
};

}  // namespace kestrune::shell
