/*
 * Reads a JSON envelope in one pass, either as an object with "type", "accountId" and "body"
 * members or as an array holding them in that order. EnvelopeReader keeps the type and account
 * text as they are met and decodes the body at once, so the type must come before the body and
 * accountId may not follow it. Any step that meets something unexpected returns the "read as a
 * tree" error, which ends the visit and gives nothing, so the caller can read the piece as a tree.
 */
#include "dxtrade/push/document_message.h"

#include <string>
#include <utility>

#include "dxtrade/push/message_decoders.h"
#include "model/lenient_value.h"

namespace kestrune::dxtrade::push {

namespace {

using model::DocValue;
using model::ReadResult;

ReadResult<void> not_sure() { return std::unexpected(model::ReadError{"read as a tree"}); }

// The envelope's members as they come; the body is decoded when it is met, with the type and
// account text known by then.
class EnvelopeReader {
 public:
  explicit EnvelopeReader(const DecodeHooks& hooks) : m_hooks(hooks) {}

  ReadResult<void> type(DocValue& value) {
    // A second type, or one that is not a string, gives up the fast path.
    if (m_type || model::kind_of(value) != model::DocKind::String) return not_sure();
    const auto text = model::read_string(value);
    if (!text) return not_sure();
    m_type = std::string(*text);
    return {};
  }

  ReadResult<void> account_id(DocValue& value, model::ReadContext& context) {
    // Refused when given twice or after the body, since the body has already been decoded with the
    // account text known then.
    if (m_account_text || m_message) return not_sure();
    const auto tree = model::to_tree(value, context.document_depth());
    if (!tree) return not_sure();
    // The account text is the value's JSON text, whatever kind of value was sent.
    m_account_text = model::json_value_text(*tree);
    return {};
  }

  ReadResult<void> body(DocValue& value, model::ReadContext& context) {
    if (!m_type || m_message) return not_sure();
    m_message =
        decode_ws_body(*m_type, value, MessageInput{m_account_text.value_or(""), m_hooks, context.document_depth()});
    if (!m_message) return not_sure();
    return {};
  }

  std::optional<WsMessage> take() { return std::move(m_message); }

 private:
  const DecodeHooks& m_hooks;
  std::optional<std::string> m_type;
  std::optional<std::string> m_account_text;
  std::optional<WsMessage> m_message;
};

ReadResult<void> read_object(DocValue& root, model::ReadContext& context, EnvelopeReader& envelope) {
  return model::for_each_member(root, context, [&](const model::DocMember& member) -> ReadResult<void> {
    if (member.key == "type") return envelope.type(member.value);
    if (member.key == "accountId") return envelope.account_id(member.value, context);
    if (member.key == "body") return envelope.body(member.value, context);
    return model::skip_value(member.value, context);
  });
}

ReadResult<void> read_array(DocValue& root, model::ReadContext& context, EnvelopeReader& envelope) {
  auto count = model::for_each_element(root, context, [&](std::size_t index, DocValue& element) -> ReadResult<void> {
    switch (index) {
      case 0:
        return envelope.type(element);
      case 1:
        return envelope.account_id(element, context);
      case 2:
        return envelope.body(element, context);
      default:
        // An array with more than three elements is not the common form.
        return not_sure();
    }
  });
  if (!count) return std::unexpected(std::move(count.error()));
  return {};
}

}  // namespace

std::optional<WsMessage> read_document_message(std::string_view piece, const DecodeHooks& hooks) {
  EnvelopeReader envelope(hooks);
  const bool read = model::visit_document(piece, [&](DocValue& root) {
    model::ReadContext context;
    switch (model::kind_of(root)) {
      case model::DocKind::Object:
        return read_object(root, context, envelope).has_value();
      case model::DocKind::Array:
        return read_array(root, context, envelope).has_value();
      default:
        return false;
    }
  });
  if (!read) return std::nullopt;
  // A read that succeeded but never met a body leaves the message empty, so this also gives
  // nothing.
  return envelope.take();
}

}  // namespace kestrune::dxtrade::push
