/*
 * Passes each frame to parse_ws_frame, with the held tail of an unfinished message in front when
 * there is one. It keeps the new tail for the next frame and drops it with a diagnostic line once
 * it exceeds the limit.
 */
#include "dxtrade/push/push_frame_stream.h"

#include <string>
#include <utility>

#include "log/line_sink.h"

namespace kestrune::dxtrade::push {

ParsedFrame PushFrameStream::read(std::string_view frame, const DecodeHooks& hooks) {
  ParsedFrame parsed;
  if (m_unfinished.empty()) {
    parsed = parse_ws_frame(frame, hooks);
  } else {
    m_unfinished.append(frame);
    parsed = parse_ws_frame(m_unfinished, hooks);
  }
  m_unfinished = std::move(parsed.unfinished);
  parsed.unfinished.clear();
  if (m_unfinished.size() > m_max_unfinished_bytes) {
    log::write_line(hooks.diagnostics,
                    "[ws/diag] UNFINISHED_MESSAGE_DROPPED bytes=" + std::to_string(m_unfinished.size()) +
                        " limit=" + std::to_string(m_max_unfinished_bytes));
    m_unfinished.clear();
  }
  return parsed;
}

}  // namespace kestrune::dxtrade::push
