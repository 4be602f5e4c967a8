/*
 * Splits one WebSocket text frame into its tracking id, its decoded messages and any trailing
 * partial message. parse_ws_frame first tries to split the frame by length prefixes. Each
 * resulting message, or else the whole frame, goes through one FrameReader, which collects
 * everything in a ParsedFrame that take moves out at the end. Each envelope is tried first with
 * the direct document reader and only then through the JSON tree.
 */
#include "dxtrade/push/ws_frame.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "dxtrade/push/document_message.h"
#include "dxtrade/push/length_prefixed.h"
#include "dxtrade/push/parse_ws_message.h"
#include "dxtrade/push/ws_envelope.h"

namespace kestrune::dxtrade::push {

namespace {

// Once a tracking id is set, a later 36-byte piece goes to the envelope reader and is dropped if
// it does not read there.
constexpr std::size_t tracking_id_length = 36;

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

bool is_tracking_id_byte(char byte) {
  return is_digit(byte) || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F') || byte == '-';
}

class FrameReader {
 public:
  explicit FrameReader(const DecodeHooks& hooks) : m_hooks(hooks) {}

  // A message of a length-prefixed frame: one envelope, or else pieces as any other text.
  void read_message(std::string_view message) {
    // When the message as a whole is not an envelope it is cut at '|', so a bar-joined batch
    // inside one prefixed message is still read.
    if (!read_envelope(message)) read_pieces(message);
  }

  void read_pieces(std::string_view text) {
    std::size_t start = 0;
    while (true) {
      const std::size_t bar = text.find('|', start);
      // The last piece runs to the end of the text. Example: "a||b" gives "a", "" and "b", and the
      // empty piece is skipped in read_piece.
      read_piece(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
      if (bar == std::string_view::npos) return;
      start = bar + 1;
    }
  }

  void keep_unfinished(std::string_view start) { m_frame.unfinished = start; }

  ParsedFrame take() { return std::move(m_frame); }

 private:
  void read_piece(std::string_view piece) {
    if (piece.empty() || std::ranges::all_of(piece, is_digit)) return;
    if (!m_frame.tracking_id && piece.size() == tracking_id_length && std::ranges::all_of(piece, is_tracking_id_byte)) {
      m_frame.tracking_id = std::string(piece);
      return;
    }
    read_envelope(piece);
  }

  // Straight from the text when it can be, else through the tree; false when the text is
  // not one envelope.
  bool read_envelope(std::string_view text) {
    // The tree is parsed only when the document reader gives nothing, so each text adds at most
    // one message.
    if (auto message = read_document_message(text, m_hooks)) {
      m_frame.messages.push_back(std::move(*message));
      return true;
    }
    auto envelope = read_ws_envelope(text);
    if (!envelope) return false;
    m_frame.messages.push_back(parse_ws_message(std::move(*envelope), m_hooks));
    return true;
  }

  const DecodeHooks& m_hooks;
  // Filled by read_message and read_pieces and moved out by take, after which the reader is not
  // used.
  ParsedFrame m_frame;
};

}  // namespace

ParsedFrame parse_ws_frame(std::string_view text, const DecodeHooks& hooks) {
  FrameReader reader(hooks);
  if (const auto split = split_length_prefixed(text)) {
    for (const auto message : split->messages) reader.read_message(message);
    // Set after all complete messages are read; the partial tail is never parsed in this frame.
    reader.keep_unfinished(split->unfinished);
  } else {
    reader.read_pieces(text);
  }
  return reader.take();
}

}  // namespace kestrune::dxtrade::push
