#include "tws/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace kestrune::tws {

namespace {

struct AddressListDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

TwsError os_error(int error_number) { return TwsError{os_error_text(error_number)}; }

struct HostPort {
  std::string host;
  std::string port;
};

std::optional<HostPort> split_address(std::string_view address) {
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == address.size()) return std::nullopt;
  std::string_view host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return HostPort{std::string(host), std::string(address.substr(colon + 1))};
}

// Waits for `events` on `fd`; false when the time ran out.
TwsResult<bool> wait_for(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(timeout.count(), 0)));
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return std::unexpected(os_error(errno));
  }
}

TwsResult<Socket> connect_one(const addrinfo& candidate, std::chrono::steady_clock::time_point deadline) {
  const int fd =
      ::socket(candidate.ai_family, candidate.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, candidate.ai_protocol);
  if (fd < 0) return std::unexpected(os_error(errno));
  Socket socket(fd);
  if (::connect(fd, candidate.ai_addr, candidate.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return std::unexpected(os_error(errno));
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const auto ready = wait_for(fd, POLLOUT, left);
    if (!ready) return std::unexpected(ready.error());
    if (!*ready) return std::unexpected(TwsError{"timed out connecting to TWS"});
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return std::unexpected(os_error(errno));
    if (error != 0) return std::unexpected(os_error(error));
  }
  // Reads and writes block from here on; their waits use poll.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Requests are small frames that should leave at once, not wait for the last one's ACK.
  const int no_delay = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
  return socket;
}

}  // namespace

std::string os_error_text(int error_number) {
  // The adapter recognises a reset by this lower-case text.
  if (error_number == ECONNRESET) return "connection reset (os error " + std::to_string(ECONNRESET) + ")";
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

Socket::~Socket() {
  if (m_fd >= 0) ::close(m_fd);
}

TwsResult<Socket> Socket::connect(std::string_view address, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const auto parts = split_address(address);
  if (!parts) return std::unexpected(TwsError{"invalid address \"" + std::string(address) + "\" (expected host:port)"});
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int status = ::getaddrinfo(parts->host.c_str(), parts->port.c_str(), &hints, &found); status != 0) {
    return std::unexpected(TwsError{std::string("cannot resolve ") + parts->host + ": " + gai_strerror(status)});
  }
  const AddressList list(found);
  TwsError last{"no address for " + parts->host};
  for (const addrinfo* candidate = list.get(); candidate; candidate = candidate->ai_next) {
    auto socket = connect_one(*candidate, deadline);
    if (socket) return socket;
    last = socket.error();
  }
  return std::unexpected(last);
}

TwsResult<void> Socket::send_all(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

TwsResult<Socket::Received> Socket::receive(char* buffer, std::size_t capacity,
                                            std::chrono::milliseconds timeout) const {
  const auto ready = wait_for(m_fd, POLLIN, timeout);
  if (!ready) return std::unexpected(ready.error());
  if (!*ready) return Received{0, true};
  const auto got = receive(buffer, capacity);
  if (!got) return std::unexpected(got.error());
  return Received{*got, false};
}

TwsResult<std::size_t> Socket::receive(char* buffer, std::size_t capacity) const {
  for (;;) {
    const ssize_t got = ::recv(m_fd, buffer, capacity, 0);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::unexpected(os_error(errno));
  }
}

void Socket::shut_down() const {
  if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
}

}  // namespace kestrune::tws
