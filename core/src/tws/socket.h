#pragma once
// A TCP socket to TWS: its owner, a connect with a time limit, whole writes, and reads that
// can wait with a limit or be woken by `shut_down` from another thread.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "tws/tws_error.h"

namespace kestrune::tws {

// The text of an operating-system error as users of the client see it:
// "Connection refused (os error 111)".
std::string os_error_text(int error_number);

class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : m_fd(fd) {}
  Socket(Socket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  // Connects to "host:port" ("[v6 address]:port" too) within `timeout`.
  static TwsResult<Socket> connect(std::string_view address, std::chrono::milliseconds timeout);

  TwsResult<void> send_all(std::string_view bytes) const;
  // Reads what is there, waiting up to `timeout`; 0 bytes means the peer closed.
  struct Received {
    std::size_t size = 0;
    bool timed_out = false;
  };
  TwsResult<Received> receive(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) const;
  // Reads what is there, waiting as long as it takes or until `shut_down`.
  TwsResult<std::size_t> receive(char* buffer, std::size_t capacity) const;
  // Ends both directions; a read (or accept) blocked in another thread returns.
  void shut_down() const;
  int fd() const { return m_fd; }

 private:
  int m_fd = -1;
};

}  // namespace kestrune::tws
