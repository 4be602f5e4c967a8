#pragma once
// What the easy handles of one agent share: the DNS cache and TLS sessions, so a further
// connection to the same server resumes an earlier TLS session. Connections themselves stay
// with their handle: libcurl does not support one connection cache used by concurrent threads.
#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>

#include "broker/error.h"

namespace kestrune::dxtrade {

class CurlShare {
 public:
  static broker::Result<std::unique_ptr<CurlShare>> create();

  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;

  // Attaches an easy handle; the share must outlive it.
  void attach(CURL* handle) const;

 private:
  struct ShareCleanup {
    void operator()(CURLSH* share) const { curl_share_cleanup(share); }
  };

  CurlShare() = default;

  static void lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
  static void unlock(CURL* handle, curl_lock_data data, void* self);

  // One lock for each kind of shared data, as libcurl asks; it may hold several at once.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
  std::unique_ptr<CURLSH, ShareCleanup> m_share;
};

}  // namespace kestrune::dxtrade
