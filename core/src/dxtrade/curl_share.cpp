/*
 * Creates one libcurl share handle for the DNS cache and TLS sessions, guarded by a mutex for each
 * kind of data, and attaches easy handles to it.
 */
#include "dxtrade/curl_share.h"

namespace kestrune::dxtrade {

broker::Result<std::unique_ptr<CurlShare>> CurlShare::create() {
  std::unique_ptr<CurlShare> share(new CurlShare());
  share->m_share.reset(curl_share_init());
  CURLSH* handle = share->m_share.get();
  // The options are set one after another and the chain stops at the first failure; returning then
  // destroys `share`, whose deleter cleans up the share handle.
  if (handle == nullptr || curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &CurlShare::lock) != CURLSHE_OK ||
      curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock) != CURLSHE_OK ||
      curl_share_setopt(handle, CURLSHOPT_USERDATA, share.get()) != CURLSHE_OK ||
      curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK ||
      curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
    return std::unexpected(broker::BrokerError::http("cannot create an HTTP client"));
  }
  return share;
}

void CurlShare::attach(CURL* handle) const { curl_easy_setopt(handle, CURLOPT_SHARE, m_share.get()); }

void CurlShare::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  // The mutex is picked by the kind of data; the access mode is ignored, so shared and exclusive
  // requests wait on the same mutex.
  static_cast<CurlShare*>(self)->m_locks[data].lock();
}

void CurlShare::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<CurlShare*>(self)->m_locks[data].unlock();
}

}  // namespace kestrune::dxtrade
