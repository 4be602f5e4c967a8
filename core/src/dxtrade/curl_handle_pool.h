#pragma once
// The easy handles of one agent, so its requests run side by side. A request takes an idle
// handle, or a new one when every handle is busy, and gives it back reset when done. The
// handle given back last is taken first: requests one after another run on one handle and
// reuse its open connection, and a handle made while others are busy resumes their TLS
// session through the share.
#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "broker/error.h"
#include "dxtrade/curl_share.h"

namespace kestrune::dxtrade {

class CurlHandlePool {
  struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

 public:
  // Idle handles beyond this many are closed, with their connections, when given back.
  static constexpr std::size_t kept_idle_handles = 4;

  // One request's handle: given back to the pool, reset, when the lease ends.
  class Lease {
   public:
    Lease(CurlHandlePool& pool, EasyHandle handle) : m_pool(&pool), m_handle(std::move(handle)) {}
    Lease(Lease&&) = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();

    CURL* get() const { return m_handle.get(); }

   private:
    CurlHandlePool* m_pool;
    EasyHandle m_handle;
  };

  static broker::Result<std::unique_ptr<CurlHandlePool>> create();

  CurlHandlePool(const CurlHandlePool&) = delete;
  CurlHandlePool& operator=(const CurlHandlePool&) = delete;

  broker::Result<Lease> take();

 private:
  explicit CurlHandlePool(std::unique_ptr<CurlShare> share) : m_share(std::move(share)) {}

  void give_back(EasyHandle handle);

  const std::unique_ptr<CurlShare> m_share;  // first: outlives every handle attached to it
  std::mutex m_mutex;
  std::vector<EasyHandle> m_idle;  // the last one is taken first
};

}  // namespace kestrune::dxtrade
