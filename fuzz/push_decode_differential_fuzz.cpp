// Decodes the same text through the tree and straight from the document, and checks that
// they agree: whenever the document reading gives a message, the tree reading gives the same
// message (and the same lines), and the document reading gives nothing where the tree finds
// no envelope. The document reading may give up on any text; the tree then decides. The first
// byte chooses what the rest is: 0 a piece of a frame, k > 0 the body of the (k−1)-th message
// type, put into an envelope. Seeds are in corpus/push_decode_differential_fuzz/.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxtrade/push/document_message.h"
#include "dxtrade/push/parse_ws_message.h"
#include "dxtrade/push/ws_envelope.h"
#include "push_message_types.h"

namespace {

using kestrune::fuzz::push_message_types;

using namespace kestrune::dxtrade::push;

void check(bool holds) {
  if (!holds) std::abort();
}

struct Reading {
  std::optional<WsMessage> message;
  std::vector<std::string> lines;
};

DecodeHooks capturing(std::vector<std::string>& lines) {
  return DecodeHooks{
      .lines = [&lines](std::string_view line) { lines.emplace_back(line); },
      .now = [] { return std::chrono::system_clock::time_point{std::chrono::milliseconds(1741383600123)}; },
  };
}

Reading through_tree(std::string_view piece) {
  Reading reading;
  const DecodeHooks hooks = capturing(reading.lines);
  if (auto envelope = read_ws_envelope(piece)) reading.message = parse_ws_message(std::move(*envelope), hooks);
  return reading;
}

Reading from_document(std::string_view piece) {
  Reading reading;
  const DecodeHooks hooks = capturing(reading.lines);
  reading.message = read_document_message(piece, hooks);
  return reading;
}

void compare(std::string_view piece) {
  const Reading document = from_document(piece);
  if (!document.message) return;
  const Reading tree = through_tree(piece);
  check(tree.message.has_value());
  check(*tree.message == *document.message);
  check(tree.lines == document.lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 0) {
    compare(rest);
  } else {
    const std::string_view type = push_message_types[(data[0] - 1u) % push_message_types.size()];
    compare(R"({"type":")" + std::string(type) + R"(","accountId":"ACC-1","body":)" + std::string(rest) + "}");
  }
  return 0;
}
