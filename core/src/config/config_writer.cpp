/*
 * Builds the text of a configuration file from a Config. TomlText appends table headers and "key =
 * value" lines to one string in the order they are called. config_toml_text first checks that
 * refresh_ms fits, then writes the top-level keys, then [broker], [account] and [tui], and finally
 * one [[hotkeys]] table per binding. An optional field that holds no value is left out rather than
 * written empty.
 */
#include "config/config_writer.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "text/real_format.h"
#include "text/utf8.h"

namespace kestrune::config {
namespace {

// TOML integers are signed 64-bit, so this is the largest value refresh_ms may have when it is
// written.
constexpr std::uint64_t largest_toml_integer = std::numeric_limits<std::int64_t>::max();

// A basic string; every byte sequence that is not UTF-8 becomes U+FFFD so the file always
// reads back.
void append_toml_string(std::string& out, std::string_view value) {
  out += '"';
  std::size_t pos = 0;
  while (pos < value.size()) {
    // Any bytes that are not valid UTF-8 come back as the replacement character, so the output
    // stays UTF-8.
    const char32_t scalar = text::next_scalar(value, pos).value_or(text::replacement_character);
    switch (scalar) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\b':
        out += "\\b";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\f':
        out += "\\f";
        break;
      case U'\r':
        out += "\\r";
        break;
      default:
        if (scalar < 0x20 || scalar == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(scalar));
          out += escape;
        } else {
          text::append_utf8(out, scalar);
        }
    }
  }
  out += '"';
}

class TomlText {
 public:
  void table_header(std::string_view header) {
    // Puts a blank line before every header except one that starts the text.
    if (!m_text.empty()) m_text += '\n';
    m_text += header;
    m_text += '\n';
  }

  void string(std::string_view key, std::string_view value) {
    begin(key);
    append_toml_string(m_text, value);
    m_text += '\n';
  }

  void integer(std::string_view key, std::int64_t value) {
    begin(key);
    m_text += std::to_string(value);
    m_text += '\n';
  }

  void boolean(std::string_view key, bool value) {
    begin(key);
    m_text += value ? "true\n" : "false\n";
  }

  void real(std::string_view key, double value) {
    begin(key);
    text::append_real_toml(m_text, value);
    m_text += '\n';
  }

  // The value is written unchanged, so the caller must pass valid TOML.
  void raw(std::string_view key, std::string_view value) {
    begin(key);
    m_text += value;
    m_text += '\n';
  }

  std::string take() { return std::move(m_text); }

 private:
  void begin(std::string_view key) {
    m_text += key;
    m_text += " = ";
  }

  std::string m_text;
};

}  // namespace

std::expected<std::string, std::string> config_toml_text(const Config& config) {
  // The check runs before anything is written, so the cast below never turns a large value
  // negative.
  if (config.tui.refresh_ms > largest_toml_integer) {
    return std::unexpected("refresh_ms " + std::to_string(config.tui.refresh_ms) +
                           " is larger than the largest TOML integer " + std::to_string(largest_toml_integer));
  }
  TomlText toml;
  // An empty list is still written, as an inline array. It must come before the first header,
  // because after a header a key belongs to that table.
  if (config.hotkeys.empty()) toml.raw("hotkeys", "[]");
  if (config.theme) toml.string("theme", *config.theme);

  toml.table_header("[broker]");
  toml.string("broker_type", broker_type_name(config.broker.broker_type));
  toml.string("base_url", config.broker.base_url);
  if (config.broker.gateway_address) toml.string("gateway_address", *config.broker.gateway_address);
  if (config.broker.client_id) toml.integer("client_id", *config.broker.client_id);

  toml.table_header("[account]");
  if (config.account.id) toml.string("id", *config.account.id);
  toml.boolean("allow_live", config.account.allow_live);

  toml.table_header("[tui]");
  toml.integer("refresh_ms", static_cast<std::int64_t>(config.tui.refresh_ms));
  if (config.tui.debug_log) toml.string("debug_log", *config.tui.debug_log);

  for (const HotkeyBinding& binding : config.hotkeys) {
    toml.table_header("[[hotkeys]]");
    toml.string("key", binding.key);
    toml.string("action", binding.action);
    if (binding.quantity) toml.real("quantity", *binding.quantity);
    if (binding.price_offset) toml.real("price_offset", *binding.price_offset);
  }
  return toml.take();
}

}  // namespace kestrune::config
