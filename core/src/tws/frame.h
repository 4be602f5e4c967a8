#pragma once
// Frames: a 4-byte big-endian length, then that many bytes; in a message those bytes are
// NUL-terminated fields, the last one too.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::tws {

// Larger frames are refused: no message we read comes near it, and a corrupt length must
// not make us buffer gigabytes.
inline constexpr std::uint32_t max_frame_size = 16u * 1024 * 1024;

std::string encode_frame(std::string_view payload);
std::string encode_message(const std::vector<std::string>& fields);

// The opening the client sends: "API\0", then the framed version range.
std::string client_opening(int min_version, int max_version);

// The fields of a frame's payload; text after the last NUL (which a well-formed message
// does not have) counts as one more field.
std::vector<std::string_view> split_fields(std::string_view payload);

struct OversizedFrame {
  std::uint32_t size;
};

// Collects bytes as they arrive and hands out whole frames.
class FrameBuffer {
 public:
  void append(std::string_view bytes) { m_bytes.append(bytes); }
  // The next whole frame's payload, nothing while it is incomplete, or the error for a frame
  // over the limit (the stream cannot be read further).
  std::expected<std::optional<std::string>, OversizedFrame> next();
  // True while part of a frame is buffered.
  bool has_partial() const { return m_start < m_bytes.size(); }

 private:
  std::string m_bytes;
  std::size_t m_start = 0;
};

}  // namespace kestrune::tws
