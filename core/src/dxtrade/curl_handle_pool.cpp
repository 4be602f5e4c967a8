#include "dxtrade/curl_handle_pool.h"

namespace kestrune::dxtrade {
namespace {

void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlHandlePool::Lease::~Lease() {
  if (!m_handle) return;  // moved from
  // A reset handle never points at a finished request's buffers; it keeps its live
  // connection and its share, which the next request reuses.
  curl_easy_reset(m_handle.get());
  m_pool->give_back(std::move(m_handle));
}

broker::Result<std::unique_ptr<CurlHandlePool>> CurlHandlePool::create() {
  initialise_curl_once();
  auto share = CurlShare::create();
  if (!share) return std::unexpected(share.error());
  return std::unique_ptr<CurlHandlePool>(new CurlHandlePool(std::move(*share)));
}

broker::Result<CurlHandlePool::Lease> CurlHandlePool::take() {
  {
    std::lock_guard lock(m_mutex);
    if (!m_idle.empty()) {
      EasyHandle handle = std::move(m_idle.back());
      m_idle.pop_back();
      return Lease(*this, std::move(handle));
    }
  }
  EasyHandle handle(curl_easy_init());
  if (!handle) return std::unexpected(broker::BrokerError::http("cannot create an HTTP client"));
  m_share->attach(handle.get());
  return Lease(*this, std::move(handle));
}

void CurlHandlePool::give_back(EasyHandle handle) {
  {
    std::lock_guard lock(m_mutex);
    if (m_idle.size() < kept_idle_handles) {
      m_idle.push_back(std::move(handle));
      return;
    }
  }
  // A surplus handle closes its connection here, outside the lock.
}

}  // namespace kestrune::dxtrade
