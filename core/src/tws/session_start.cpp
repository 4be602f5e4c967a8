#include "tws/session_start.h"

#include <array>

#include "tws/fields.h"
#include "tws/id_range.h"
#include "tws/information_notice.h"
#include "tws/notice_text.h"
#include "tws/replies.h"
#include "tws/requests.h"
#include "tws/server_version.h"

namespace kestrune::tws {

namespace {

class StartReader {
 public:
  StartReader(const Socket& socket, std::chrono::steady_clock::time_point deadline)
      : m_socket(socket), m_deadline(deadline) {}

  // The next whole frame's payload.
  TwsResult<std::string> next_frame() {
    for (;;) {
      auto frame = m_buffer.next();
      if (!frame) return std::unexpected(TwsError{"TWS sent a frame over the 16 MiB limit"});
      if (*frame) return std::move(**frame);
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::unexpected(TwsError{"timed out waiting for TWS to complete the handshake"});
      const auto got = m_socket.receive(m_chunk.data(), m_chunk.size(), left);
      if (!got) return std::unexpected(got.error());
      if (got->timed_out) return std::unexpected(TwsError{"timed out waiting for TWS to complete the handshake"});
      if (got->size == 0) {
        // The adapter recognises a refused session by this text.
        std::string text = "failed to fill whole buffer (TWS closed the connection";
        if (!m_last_error.empty()) text += " after " + m_last_error;
        return std::unexpected(TwsError{text + ")"});
      }
      m_buffer.append(std::string_view(m_chunk.data(), got->size));
    }
  }

  void note_error(const ErrorNotice& notice) {
    if (!is_information(notice)) m_last_error = notice_text(notice);
  }

  FrameBuffer take_buffer() { return std::move(m_buffer); }

 private:
  const Socket& m_socket;
  std::chrono::steady_clock::time_point m_deadline;
  FrameBuffer m_buffer;
  std::array<char, 4096> m_chunk{};
  std::string m_last_error;
};

TwsResult<int> read_server_version(StartReader& reader) {
  const auto hello = reader.next_frame();
  if (!hello) return std::unexpected(hello.error());
  const auto fields = split_fields(*hello);
  const auto version = fields.empty() ? std::nullopt : parse_integer(fields[0]);
  if (!version) return std::unexpected(TwsError{"TWS sent no server version in its handshake"});
  if (*version < server_version::min_supported || *version > server_version::max_supported) {
    return std::unexpected(TwsError{"TWS chose server version " + std::to_string(*version) + ", outside " +
                                    std::to_string(server_version::min_supported) + ".." +
                                    std::to_string(server_version::max_supported)});
  }
  return static_cast<int>(*version);
}

}  // namespace

TwsResult<StartedSession> start_session(const Socket& socket, std::int32_t client_id,
                                        std::chrono::steady_clock::time_point deadline) {
  if (auto sent = socket.send_all(client_opening(server_version::min_supported, server_version::max_supported));
      !sent) {
    return std::unexpected(sent.error());
  }
  StartReader reader(socket, deadline);
  StartedSession session;
  const auto version = read_server_version(reader);
  if (!version) return std::unexpected(version.error());
  session.server_version = *version;
  if (auto sent = socket.send_all(encode_message(start_api_request(*version, client_id))); !sent) {
    return std::unexpected(sent.error());
  }
  for (;;) {
    const auto frame = reader.next_frame();
    if (!frame) return std::unexpected(frame.error());
    const auto reply = decode_reply(*version, *frame);
    if (!reply && reply.error().message_id == message_id::next_valid_id) {
      return std::unexpected(TwsError{"TWS sent a next order id that is not a 32-bit order id"});
    }
    if (!reply || !*reply) continue;
    if (const auto* next = std::get_if<NextValidId>(&**reply)) {
      if (!is_valid_id(next->order_id)) {
        return std::unexpected(TwsError{"TWS sent next order id " + std::to_string(next->order_id) +
                                        ", outside the ids it takes (" + id_range_text() + ")"});
      }
      session.next_order_id = next->order_id;
      break;
    }
    if (const auto* accounts = std::get_if<ManagedAccounts>(&**reply)) session.managed_accounts = accounts->accounts;
    if (const auto* notice = std::get_if<ErrorNotice>(&**reply)) reader.note_error(*notice);
  }
  session.buffered = reader.take_buffer();
  return session;
}

}  // namespace kestrune::tws
