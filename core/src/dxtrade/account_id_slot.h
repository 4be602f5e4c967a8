#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace kestrune::dxtrade {

// The account that orders, position closes and short locates go to. Connect fills it and an
// account switch replaces it; every other operation only copies it. The lock is never held
// across a request.
class AccountIdSlot {
 public:
  AccountIdSlot() = default;
  explicit AccountIdSlot(std::optional<std::string> account_id) : m_account_id(std::move(account_id)) {}

  std::optional<std::string> get() const {
    std::lock_guard lock(m_mutex);
    return m_account_id;
  }

  void set(std::string account_id) {
    std::lock_guard lock(m_mutex);
    m_account_id = std::move(account_id);
  }

 private:
  mutable std::mutex m_mutex;
  std::optional<std::string> m_account_id;
};

}  // namespace kestrune::dxtrade
