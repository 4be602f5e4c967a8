/*
 * Parses TOML text into a Config and reports the first problem as one message naming the dotted
 * key path, line and column. Keys with too many dotted parts are rejected first; the text is then
 * parsed with toml++ and the document is walked top-down. Each field type has a read_value
 * overload, and the record overloads use FieldReader, which finds fields by key in a table or by
 * position in an array and stops at the first fault. Absent optional keys keep the defaults set by
 * Config's own initialisers, so a file without hotkeys keeps the built-in set.
 */
#include "config/config_reader.h"

#include <toml++/toml.h>

#include <array>
#include <limits>
#include <span>

#include "config/key_depth.h"
#include "text/debug_text.h"

namespace kestrune::config {
namespace {

using Status = std::expected<void, std::string>;

// Names a node's TOML kind with its article, for the "found ..." half of wrong_kind messages; the
// empty node reads as "nothing".
std::string describe(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a float";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

// Keys with more parts are refused before parsing: the parser nests a table per part, and
// tens of thousands of them overflow its stack. No real configuration comes close.
constexpr std::size_t max_key_parts = 64;

std::string place(std::size_t line, std::size_t column) {
  return " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

std::string place(const toml::source_position& position) { return place(position.line, position.column); }

std::unexpected<std::string> fault(const toml::node& node, std::string_view where, std::string_view what) {
  return std::unexpected(std::string(where) + ": " + std::string(what) + place(node.source().begin));
}

// A string given for tui.refresh_ms yields "tui.refresh_ms: expected an integer, found a string"
// followed by its position.
std::unexpected<std::string> wrong_kind(const toml::node& node, std::string_view where, std::string_view expected) {
  return fault(node, where, "expected " + std::string(expected) + ", found " + describe(node));
}

// One reader per field type; a record's reader reads its fields with FieldReader below.
Status read_value(const toml::node& node, std::string_view where, std::string& out);
// Declared ahead because the optional template and the record readers call one another through
// FieldReader before their definitions.
Status read_value(const toml::node& node, std::string_view where, bool& out);
Status read_value(const toml::node& node, std::string_view where, std::int32_t& out);
Status read_value(const toml::node& node, std::string_view where, std::uint64_t& out);
Status read_value(const toml::node& node, std::string_view where, double& out);
Status read_value(const toml::node& node, std::string_view where, BrokerType& out);
Status read_value(const toml::node& node, std::string_view where, BrokerConfig& out);
Status read_value(const toml::node& node, std::string_view where, AccountConfig& out);
Status read_value(const toml::node& node, std::string_view where, TuiConfig& out);
Status read_value(const toml::node& node, std::string_view where, HotkeyBinding& out);
Status read_value(const toml::node& node, std::string_view where, std::vector<HotkeyBinding>& out);

// Reads into a fresh T and assigns only on success, so a failed read leaves the optional as it
// was; a present key sets it even to an empty string.
template <class T>
Status read_value(const toml::node& node, std::string_view where, std::optional<T>& out) {
  T value{};
  Status status = read_value(node, where, value);
  if (status) out = std::move(value);
  return status;
}

// Reads the fields of one record from a table (by key) or from an array (by position in
// `keys`, the record's declared field order). Keeps the first fault; later reads are
// skipped once there is one.
class FieldReader {
 public:
  // A node that is neither a table nor an array is recorded as a fault at once, so every later
  // read is skipped and status() reports it.
  FieldReader(const toml::node& node, std::string where, std::span<const std::string_view> keys)
      : m_table(node.as_table()), m_array(node.as_array()), m_keys(keys), m_where(std::move(where)) {
    if (m_table == nullptr && m_array == nullptr) m_fault = wrong_kind(node, m_where, "a table").error();
  }

  // An absent key leaves `out` at its default.
  template <class T>
  void optional(std::string_view key, T& out) {
    // Once a fault is kept nothing more is read, so only the earliest problem in the caller's
    // field order is reported.
    if (m_fault) return;
    if (const toml::node* node = find(key)) keep(read_value(*node, where(key), out));
  }

  template <class T>
  void required(std::string_view key, T& out) {
    if (m_fault) return;
    if (find(key) == nullptr) {
      // The message uses the record's path rather than the key's: "broker: missing required key
      // `base_url`", or only the key part at top level.
      m_fault = (m_where.empty() ? "" : m_where + ": ") + "missing required key `" + std::string(key) + "`";
      return;
    }
    // The key is known to be present here, so the shared read in optional always finds it.
    optional(key, out);
  }

  Status status() const {
    if (m_fault) return std::unexpected(*m_fault);
    return {};
  }

 private:
  // In array form, the key's index in m_keys picks the element, and keys past the array's end
  // count as absent. With hotkey_keys, ["Shift+Q", "limit_buy", 3] sets key, action and quantity
  // and leaves price_offset unset.
  const toml::node* find(std::string_view key) const {
    if (m_table != nullptr) return m_table->get(key);
    for (std::size_t index = 0; index < m_keys.size() && index < m_array->size(); ++index) {
      if (m_keys[index] == key) return m_array->get(index);
    }
    return nullptr;
  }

  // Builds dotted paths: "tui" and "refresh_ms" give "tui.refresh_ms"; array items arrive with
  // their index already in m_where, giving "hotkeys[2].key".
  std::string where(std::string_view key) const {
    return m_where.empty() ? std::string(key) : m_where + "." + std::string(key);
  }

  void keep(Status status) {
    if (!status) m_fault = std::move(status.error());
  }

  // At most one of m_table and m_array is non-null; when both are null the constructor has set
  // m_fault, so find is never reached with neither.
  const toml::table* m_table;
  const toml::array* m_array;
  // Views the caller's key array, which must outlive the reader; the constexpr arrays used below
  // have static storage.
  std::span<const std::string_view> m_keys;
  std::string m_where;
  std::optional<std::string> m_fault;
};

Status read_value(const toml::node& node, std::string_view where, std::string& out) {
  const auto* value = node.as_string();
  if (value == nullptr) return wrong_kind(node, where, "a string");
  out = value->get();
  return {};
}

Status read_value(const toml::node& node, std::string_view where, bool& out) {
  const auto* value = node.as_boolean();
  if (value == nullptr) return wrong_kind(node, where, "a boolean");
  out = value->get();
  return {};
}

// TOML integers are 64-bit; a value outside the int32 range, such as 3000000000, is refused rather
// than truncated.
Status read_value(const toml::node& node, std::string_view where, std::int32_t& out) {
  const auto* value = node.as_integer();
  if (value == nullptr) return wrong_kind(node, where, "an integer");
  const std::int64_t number = value->get();
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
    return fault(node, where, std::to_string(number) + " is outside the signed 32-bit range");
  }
  out = static_cast<std::int32_t>(number);
  return {};
}

// Only negatives need refusing, since every non-negative int64 fits in uint64.
Status read_value(const toml::node& node, std::string_view where, std::uint64_t& out) {
  const auto* value = node.as_integer();
  if (value == nullptr) return wrong_kind(node, where, "an integer");
  if (value->get() < 0) return fault(node, where, std::to_string(value->get()) + " is negative");
  out = static_cast<std::uint64_t>(value->get());
  return {};
}

// An integer is accepted and converted, so quantity = 2 reads as 2.0.
Status read_value(const toml::node& node, std::string_view where, double& out) {
  if (const auto* integer = node.as_integer()) {
    out = static_cast<double>(integer->get());
    return {};
  }
  const auto* value = node.as_floating_point();
  if (value == nullptr) return wrong_kind(node, where, "a number");
  out = value->get();
  return {};
}

// Matches against broker_type_name, so the accepted spellings are exactly the ones it returns; the
// comparison is exact, so "DXTrade" is unknown.
std::optional<BrokerType> broker_type_named(std::string_view name) {
  for (BrokerType type : {BrokerType::Dxtrade, BrokerType::Ibkr}) {
    if (broker_type_name(type) == name) return type;
  }
  return std::nullopt;
}

std::unexpected<std::string> unknown_broker_type(const toml::node& node, std::string_view where,
                                                 std::string_view name) {
  return fault(node, where, "unknown broker type " + text::debug_quoted(name) + ", expected \"dxtrade\" or \"ibkr\"");
}

// Any other kind of node, and any non-empty table or array, gives false.
bool is_empty_table_or_array(const toml::node& node) {
  if (const auto* table = node.as_table()) return table->empty();
  if (const auto* array = node.as_array()) return array->empty();
  return false;
}

// A string, or a table whose only key names the type and holds an empty table or array.
Status read_value(const toml::node& node, std::string_view where, BrokerType& out) {
  if (const auto* name = node.as_string()) {
    auto type = broker_type_named(name->get());
    if (!type) return unknown_broker_type(node, where, name->get());
    out = *type;
    return {};
  }
  // In the table form, such as broker_type = { ibkr = {} }, the single key names the type; its
  // value must be empty, so { ibkr = { x = 1 } } is refused at broker_type.ibkr.
  const auto* table = node.as_table();
  if (table == nullptr) return wrong_kind(node, where, "a string or a table");
  // Zero keys or several are refused with the count: { dxtrade = {}, ibkr = {} } reports 2 keys.
  if (table->size() != 1) {
    return fault(node, where,
                 "expected a table with exactly one key, \"dxtrade\" or \"ibkr\", found " +
                     std::to_string(table->size()) + " keys");
  }
  const auto entry = table->begin();
  const toml::key& key = entry->first;
  const toml::node& value = entry->second;
  auto type = broker_type_named(key.str());
  if (!type) return unknown_broker_type(node, where, key.str());
  if (!is_empty_table_or_array(value)) {
    return wrong_kind(value, std::string(where) + "." + std::string(key.str()), "an empty table or an empty array");
  }
  out = *type;
  return {};
}

// Each array lists its record's fields in declaration order, which is also the position each field
// takes when the record is written as an array; reordering one changes how array-form records are
// read.
constexpr std::array<std::string_view, 6> broker_keys = {"broker_type", "base_url", "gateway_address",
                                                         "client_id",   "username", "password"};
constexpr std::array<std::string_view, 2> account_keys = {"id", "allow_live"};
constexpr std::array<std::string_view, 2> tui_keys = {"refresh_ms", "debug_log"};
constexpr std::array<std::string_view, 4> hotkey_keys = {"key", "action", "quantity", "price_offset"};
constexpr std::array<std::string_view, 5> config_keys = {"broker", "account", "tui", "hotkeys", "theme"};

Status read_value(const toml::node& node, std::string_view where, BrokerConfig& out) {
  FieldReader fields(node, std::string(where), broker_keys);
  fields.optional("broker_type", out.broker_type);
  // base_url is the only required broker key; each other field keeps its BrokerConfig default when
  // absent.
  fields.required("base_url", out.base_url);
  fields.optional("gateway_address", out.gateway_address);
  fields.optional("client_id", out.client_id);
  fields.optional("username", out.username);
  fields.optional("password", out.password);
  return fields.status();
}

Status read_value(const toml::node& node, std::string_view where, AccountConfig& out) {
  FieldReader fields(node, std::string(where), account_keys);
  fields.optional("id", out.id);
  fields.optional("allow_live", out.allow_live);
  return fields.status();
}

Status read_value(const toml::node& node, std::string_view where, TuiConfig& out) {
  FieldReader fields(node, std::string(where), tui_keys);
  fields.optional("refresh_ms", out.refresh_ms);
  fields.optional("debug_log", out.debug_log);
  return fields.status();
}

Status read_value(const toml::node& node, std::string_view where, HotkeyBinding& out) {
  FieldReader fields(node, std::string(where), hotkey_keys);
  fields.required("key", out.key);
  fields.required("action", out.action);
  fields.optional("quantity", out.quantity);
  fields.optional("price_offset", out.price_offset);
  return fields.status();
}

// An empty array yields no hotkeys at all, unlike an absent key, which keeps the defaults.
Status read_value(const toml::node& node, std::string_view where, std::vector<HotkeyBinding>& out) {
  const auto* array = node.as_array();
  if (array == nullptr) return wrong_kind(node, where, "an array of tables");
  // Sized up front and filled in place, so each binding's absent optional fields keep
  // HotkeyBinding's defaults.
  std::vector<HotkeyBinding> bindings(array->size());
  for (std::size_t index = 0; index < array->size(); ++index) {
    Status status =
        read_value(*array->get(index), std::string(where) + "[" + std::to_string(index) + "]", bindings[index]);
    // Returns at the first bad element with its indexed path, such as hotkeys[1].action, leaving
    // out unchanged, since it is assigned only after every element succeeds.
    if (!status) return status;
  }
  out = std::move(bindings);
  return {};
}

}  // namespace

std::expected<Config, std::string> parse_config(std::string_view toml_text) {
  // This check runs on the raw text before toml::parse, because the parser itself is what would
  // run out of stack.
  if (const auto overlong = find_overlong_key(toml_text, max_key_parts)) {
    return std::unexpected("a key has more than " + std::to_string(max_key_parts) + " dot-separated parts" +
                           place(overlong->line, overlong->column));
  }
  toml::table document;
  // A syntax error becomes the parser's description plus the position where it starts.
  try {
    document = toml::parse(toml_text);
  } catch (const toml::parse_error& error) {
    return std::unexpected(std::string(error.description()) + place(error.source().begin));
  }
  Config config;
  // The document is a table, so fields are found by key, and the empty path makes top-level keys
  // print bare.
  FieldReader fields(document, "", config_keys);
  // Only broker is required; a file with just that table gets default account, tui and hotkey
  // settings and no theme.
  fields.required("broker", config.broker);
  fields.optional("account", config.account);
  fields.optional("tui", config.tui);
  fields.optional("hotkeys", config.hotkeys);
  fields.optional("theme", config.theme);
  if (auto status = fields.status(); !status) return std::unexpected(status.error());
  return config;
}

}  // namespace kestrune::config
