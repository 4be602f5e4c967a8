#include "tws/frame.h"

namespace kestrune::tws {

namespace {

void append_length(std::string& out, std::uint32_t length) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
}

}  // namespace

std::string encode_frame(std::string_view payload) {
  std::string out;
  out.reserve(4 + payload.size());
  append_length(out, static_cast<std::uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

std::string encode_message(const std::vector<std::string>& fields) {
  std::string payload;
  for (const auto& field : fields) {
    payload.append(field);
    payload.push_back('\0');
  }
  return encode_frame(payload);
}

std::string client_opening(int min_version, int max_version) {
  std::string out("API\0", 4);
  out += encode_frame("v" + std::to_string(min_version) + ".." + std::to_string(max_version));
  return out;
}

std::vector<std::string_view> split_fields(std::string_view payload) {
  std::vector<std::string_view> fields;
  while (!payload.empty()) {
    const auto end = payload.find('\0');
    if (end == std::string_view::npos) {
      fields.push_back(payload);
      break;
    }
    fields.push_back(payload.substr(0, end));
    payload.remove_prefix(end + 1);
  }
  return fields;
}

std::expected<std::optional<std::string>, OversizedFrame> FrameBuffer::next() {
  const std::size_t available = m_bytes.size() - m_start;
  if (available < 4) return std::nullopt;
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(m_bytes[m_start + i]);
  if (length > max_frame_size) return std::unexpected(OversizedFrame{length});
  if (available - 4 < length) return std::nullopt;
  std::string payload = m_bytes.substr(m_start + 4, length);
  m_start += 4 + length;
  // Drop consumed bytes once they are most of the buffer, so it does not grow forever.
  if (m_start > 4096 && m_start * 2 > m_bytes.size()) {
    m_bytes.erase(0, m_start);
    m_start = 0;
  }
  return payload;
}

}  // namespace kestrune::tws
