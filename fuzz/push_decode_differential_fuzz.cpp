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
#include "legacy_text_reader.h"
#include "model/text_reader.h"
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

using kestrune::model::ParsedText;
using kestrune::model::SourcePositions;

// Both trees hold the same value of the same kinds, and both texts place it alike.
void check_same_tree(const nlohmann::json& old_value, const SourcePositions& old_positions,
                     const nlohmann::json& new_value, const SourcePositions& new_positions) {
  check(old_value.type() == new_value.type());
  if (old_value.is_object()) {
    const auto* old_members = old_positions.members(old_value);
    const auto* new_members = new_positions.members(new_value);
    check(old_members && new_members && old_members->size() == new_members->size());
    for (std::size_t index = 0; index < old_members->size(); ++index) {
      const auto& old_member = (*old_members)[index];
      const auto& new_member = (*new_members)[index];
      check(old_member.key == new_member.key && old_member.key_end == new_member.key_end &&
            old_member.value_at == new_member.value_at);
    }
    for (auto old_item = old_value.begin(), new_item = new_value.begin(); old_item != old_value.end();
         ++old_item, ++new_item) {
      check(old_item.key() == new_item.key());
      check_same_tree(*old_item, old_positions, *new_item, new_positions);
    }
  } else if (old_value.is_array()) {
    check(old_value.size() == new_value.size());
    for (std::size_t index = 0; index < old_value.size(); ++index) {
      check(old_positions.element_at(old_value, index) == new_positions.element_at(new_value, index));
      check_same_tree(old_value[index], old_positions, new_value[index], new_positions);
    }
  } else {
    check(old_value.dump() == new_value.dump());
  }
}

// The one text reader against nlohmann's, kept here only for the comparison: the same tree
// with the same positions, or the same error text.
void compare_text_readers(std::string_view text) {
  const auto old_parsed = kestrune::model::legacy_parse_json_text(text);
  const auto new_parsed = kestrune::model::parse_json_text(text);
  check(old_parsed.has_value() == new_parsed.has_value());
  if (!old_parsed) {
    check(old_parsed.error() == new_parsed.error());
    return;
  }
  check(old_parsed->positions.root_at() == new_parsed->positions.root_at());
  check_same_tree(old_parsed->value, old_parsed->positions, new_parsed->value, new_parsed->positions);
}

void compare(std::string_view piece) {
  compare_text_readers(piece);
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
