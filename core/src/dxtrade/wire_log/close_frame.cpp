/*
 * Renders WebSocket close frames for the wire log. close_code_name maps a code to a name or a
 * range label, byte_string_literal quotes raw reason bytes, and close_frame_text joins the two
 * into one fragment.
 */
#include "dxtrade/wire_log/close_frame.h"

namespace kestrune::dxtrade {
namespace {

// For example ("Iana", 3001) gives "Iana(3001)".
std::string numbered(std::string_view kind, std::uint16_t code) {
  return std::string(kind) + "(" + std::to_string(code) + ")";
}

}  // namespace

std::string close_code_name(std::uint16_t code) {
  switch (code) {
    case 1000: return "Normal";
    case 1001: return "Away";
    case 1002: return "Protocol";
    case 1003: return "Unsupported";
    case 1005: return "Status";
    case 1006: return "Abnormal";
    case 1007: return "Invalid";
    case 1008: return "Policy";
    case 1009: return "Size";
    case 1010: return "Extension";
    case 1011: return "Error";
    case 1012: return "Restart";
    case 1013: return "Again";
    case 1015: return "Tls";
    // Codes the switch does not name, such as 1004 and 1014, fall through to the range checks and
    // end as Bad(n).
    default: break;
  }
  if (code >= 1016 && code <= 2999) return numbered("Reserved", code);
  if (code >= 3000 && code <= 3999) return numbered("Iana", code);
  if (code >= 4000 && code <= 4999) return numbered("Library", code);
  // Codes below 1000 and above 4999 also land here, e.g. 0 gives Bad(0).
  return numbered("Bad", code);
}

std::string byte_string_literal(std::string_view bytes) {
  constexpr char hex_digits[] = "0123456789abcdef";
  std::string out = "b\"";
  for (char c : bytes) {
    // The cast to unsigned keeps bytes above 0x7F from turning negative, so the ranges and the hex
    // table index work.
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '\0': out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (byte >= 0x20 && byte <= 0x7E) {
          out += c;
        } else {
          out += "\\x";
          // The high nibble comes first: byte 0xC3 gives \xc3.
          out += hex_digits[byte >> 4];
          out += hex_digits[byte & 0xF];
        }
    }
  }
  out += '"';
  return out;
}

std::string close_frame_text(const WsCloseFrame& frame) {
  // Code 4001 with reason "bye\n" gives code=Library(4001) reason=Reason(b"bye\n").
  return "code=" + close_code_name(frame.code) + " reason=Reason(" + byte_string_literal(frame.reason) + ")";
}

}  // namespace kestrune::dxtrade
