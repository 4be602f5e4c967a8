/*
 * Serves a push connection after its WebSocket upgrade. A PushSession owns the stream and runs two
 * coroutines on its executor: one reads and records client frames, the other plays the
 * connection's script. Both share the session through shared pointers, so it lives until both have
 * ended, and because they run on the server's single thread they use its fields without locks.
 * Every write goes through the playing coroutine, and a test that adds actions wakes it by a post
 * to that executor. websocket_accept derives the upgrade's Sec-WebSocket-Accept value.
 */
#include "fake_dxtrade/push_io.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <optional>

namespace kestrune::fake_dxtrade {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using boost::system::error_code;

template <class Stream>
struct PushSession : std::enable_shared_from_this<PushSession<Stream>> {
  PushSession(Stream stream_, beast::flat_buffer buffer_, std::shared_ptr<FakePushConnection> connection_)
      : stream(std::move(stream_)),
        buffer(std::move(buffer_)),
        connection(std::move(connection_)),
        wake(stream.get_executor()),
        pause(stream.get_executor()) {}
  // Clears the wake, so actions the test adds later post nothing.
  ~PushSession() { connection->set_wake(nullptr); }

  Stream stream;
  beast::flat_buffer buffer;
  std::shared_ptr<FakePushConnection> connection;
  asio::steady_timer wake;   // waits for the test to add actions
  asio::steady_timer pause;  // a scripted pause
  // Set once a write marked as closing has gone out, so the client's close is not answered with a
  // second close.
  bool close_sent = false;
  // Set when the reading coroutine ends, so play_script stops instead of waiting for actions with
  // no client left.
  bool client_gone = false;

  auto& socket() { return beast::get_lowest_layer(stream).socket(); }

  void reset() {
    error_code ignored;
    // Linger on with a time of 0 makes close send a reset instead of a normal end.
    socket().set_option(asio::socket_base::linger(true, 0), ignored);
    socket().close(ignored);
  }

  void finish() {
    error_code ignored;
    // Ends only the sending side; reading goes on until the client closes.
    socket().shutdown(asio::socket_base::shutdown_send, ignored);
  }

  // Reads until the buffer holds `count` bytes; false when the client's side ended.
  asio::awaitable<bool> fill(std::size_t count) {
    while (buffer.size() < count) {
      error_code failure;
      // Asks for room of at least 4096 bytes, or of count when that is larger; bytes read beyond
      // count stay for the next frame.
      const std::size_t got = co_await stream.async_read_some(buffer.prepare(std::max<std::size_t>(count, 4096)),
                                                              asio::redirect_error(asio::use_awaitable, failure));
      if (failure) co_return false;
      buffer.commit(got);
    }
    co_return true;
  }

  asio::awaitable<std::optional<FakeClientFrame>> read_frame() {
    if (!co_await fill(2)) co_return std::nullopt;
    // Reads through buffer.data() on each call, since a fill may move the buffer's storage.
    auto byte = [this](std::size_t at) { return static_cast<const unsigned char*>(buffer.data().data())[at]; };
    FakeClientFrame frame;
    frame.fin = (byte(0) & 0x80) != 0;
    frame.opcode = byte(0) & 0x0F;
    frame.masked = (byte(1) & 0x80) != 0;
    const unsigned short_length = byte(1) & 0x7F;
    // For example, a second byte of 0xFE means masked with short length 126, so a 2-byte length
    // follows and the header is 2 + 2 + 4 = 8 bytes.
    const std::size_t length_bytes = short_length == 126 ? 2 : short_length == 127 ? 8 : 0;
    const std::size_t header = 2 + length_bytes + (frame.masked ? 4 : 0);
    if (!co_await fill(header)) co_return std::nullopt;
    std::uint64_t length = short_length;
    if (length_bytes > 0) {
      length = 0;
      // Big-endian: length bytes 0x01 0x00 give 256.
      for (std::size_t i = 0; i < length_bytes; ++i) length = (length << 8) | byte(2 + i);
    }
    if (!co_await fill(header + length)) co_return std::nullopt;
    for (std::size_t i = 0; i < length; ++i) {
      // The mask key bytes sit just after the length and repeat every 4 payload bytes; an unmasked
      // frame XORs with 0.
      const unsigned char mask = frame.masked ? byte(2 + length_bytes + i % 4) : 0;
      frame.payload += static_cast<char>(byte(header + i) ^ mask);
    }
    // Only this frame is consumed; later bytes stay for the next read.
    buffer.consume(header + length);
    frame.received = std::chrono::steady_clock::now();
    co_return frame;
  }

  // Records every client frame. A close is answered with a close (unless the server sent
  // one first) and the end of the server's sending side, as a real server does.
  static asio::awaitable<void> read_client(std::shared_ptr<PushSession> self) {
    // Ends when a read fails: the client's end of stream, a reset, or the transport closed by this
    // side.
    while (auto frame = co_await self->read_frame()) {
      const bool is_close = frame->opcode == ws_close;
      // Copied before the frame is moved into the record, because the answering close echoes it.
      const std::string payload = frame->payload;
      self->connection->record(std::move(*frame));
      if (is_close) {
        FakePushScript answer;
        if (!self->close_sent) answer.raw(ws_server_frame(ws_close, payload));
        // Queued rather than written here, so all writes stay in play_script and two writes never
        // overlap on the stream; the answer goes out after anything already queued.
        self->connection->send(answer.finish());
      }
    }
    self->client_gone = true;
    self->connection->mark_closed();
    // Wakes play_script, so it plays what is left or, with nothing queued, sees client_gone and
    // ends.
    self->wake.cancel();
  }

  // Plays one action; false when the transport has ended with it.
  asio::awaitable<bool> play(const FakePushAction& action) {
    if (const auto* write = std::get_if<push_action::Write>(&action)) {
      error_code failure;
      co_await asio::async_write(stream, asio::buffer(write->bytes),
                                 asio::redirect_error(asio::use_awaitable, failure));
      if (failure) co_return false;
      close_sent = close_sent || write->closes;
      co_return true;
    }
    if (const auto* scripted = std::get_if<push_action::Pause>(&action)) {
      pause.expires_after(scripted->length);
      error_code ignored;
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
      co_return true;
    }
    // Any action other than a write or a pause ends the transport: a reset, or else the end of the
    // sending side.
    if (std::holds_alternative<push_action::Reset>(action)) {
      reset();
    } else {
      finish();
    }
    co_return false;
  }

  // Plays the script, waiting for more when it runs out, until the transport ends.
  static asio::awaitable<void> play_script(std::shared_ptr<PushSession> self) {
    for (;;) {
      auto action = self->connection->next_action();
      if (!action) {
        if (self->client_gone) co_return;
        // The timer set to its maximum serves as a wait for cancel(). A wake from the test is
        // posted to this executor, so it cannot run between next_action() and the start of this
        // wait; it cancels the wait and the loop checks the queue again.
        self->wake.expires_at(asio::steady_timer::time_point::max());
        error_code ignored;
        co_await self->wake.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        continue;
      }
      const bool open = co_await self->play(*action);
      // Called even when the transport has ended, so wait_until_played() does not see the action
      // as still playing.
      self->connection->action_played();
      if (!open) co_return;
    }
  }
};

template <class Stream>
void start(Stream stream, beast::flat_buffer buffer, std::shared_ptr<FakePushConnection> connection) {
  auto session = std::make_shared<PushSession<Stream>>(std::move(stream), std::move(buffer), std::move(connection));
  const auto executor = session->stream.get_executor();
  // The wake runs on the test's thread, so it only posts to the session's executor; the weak
  // pointer keeps a pending wake from holding the session alive.
  session->connection->set_wake([weak = std::weak_ptr(session), executor] {
    asio::post(executor, [weak] {
      if (auto alive = weak.lock()) alive->wake.cancel();
    });
  });
  asio::co_spawn(executor, PushSession<Stream>::read_client(session), asio::detached);
  // Each coroutine holds the session, which is freed when both have returned.
  asio::co_spawn(executor, PushSession<Stream>::play_script(session), asio::detached);
}

}  // namespace

// Base64 of the SHA-1 of the client's key joined with the fixed constant of the WebSocket
// handshake; the 20 digest bytes become 28 characters.
std::string websocket_accept(std::string_view key) {
  const std::string keyed = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(keyed.data()), keyed.size(), digest);
  // 4 * 7 + 1 = 29 bytes: 28 for the encoding and one for the terminating null that
  // EVP_EncodeBlock writes, which the returned length leaves out.
  unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
}

void start_push_session(beast::tcp_stream stream, beast::flat_buffer buffer,
                        std::shared_ptr<FakePushConnection> connection) {
  // One overload per stream type, so the template stays inside this file.
  start(std::move(stream), std::move(buffer), std::move(connection));
}

void start_push_session(beast::ssl_stream<beast::tcp_stream> stream, beast::flat_buffer buffer,
                        std::shared_ptr<FakePushConnection> connection) {
  start(std::move(stream), std::move(buffer), std::move(connection));
}

}  // namespace kestrune::fake_dxtrade
