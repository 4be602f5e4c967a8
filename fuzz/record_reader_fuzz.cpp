// Feeds arbitrary text to the record readers, straight from text and from the parsed tree,
// and checks what holds for every input: whatever reads from text reads the same from the
// tree, and what is read writes out as JSON that reads back as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "model/account.h"
#include "model/instrument.h"
#include "model/lenient_value.h"
#include "model/order.h"
#include "model/position.h"
#include "model/record_reader.h"
#include "model/text_reader.h"
#include "model/value_rules.h"
#include "text/debug_text.h"
#include "text/json_writer.h"
#include "text/utf8.h"

namespace {

using namespace kestrune;
using namespace kestrune::model;

void check(bool holds) {
  if (!holds) std::abort();
}

// What the JSON form leaves out, so that a record read back from it compares equal.
Order written_part(Order order) {
  order.instruments.reset();
  order.created_time.reset();
  order.modified_time.reset();
  order.last_fill_time.reset();
  return order;
}
Position written_part(Position position) { return position; }
Instrument written_part(Instrument instrument) { return instrument; }
std::vector<Order> written_part(std::vector<Order> orders) {
  for (auto& order : orders) order = written_part(std::move(order));
  return orders;
}
std::optional<AccountMetrics> written_part(std::optional<AccountMetrics> metrics) { return metrics; }

template <class T>
void write_json_form(text::JsonWriter& out, const T& record) {
  write_json(out, record);
}
void write_json_form(text::JsonWriter& out, const std::vector<Order>& orders) {
  out.begin_array();
  for (const auto& order : orders) write_json(out, order);
  out.end_array();
}
void write_json_form(text::JsonWriter& out, const std::optional<AccountMetrics>& metrics) {
  if (metrics) {
    write_json(out, *metrics);
  } else {
    out.null();
  }
}

template <class T>
void exercise(std::string_view input, const ParsedText* parsed,
              ReadResult<T> (*read)(const nlohmann::json&, ReadContext&)) {
  const auto from_text = read_json_text(input, read);
  if (!parsed) {
    check(!from_text);
    return;
  }
  ReadContext tree_context;
  const auto from_tree = read(parsed->value, tree_context);
  if (!from_text) return;
  check(from_tree.has_value() && *from_tree == *from_text);

  check(text::is_valid_utf8(text::debug_text(*from_text)));
  std::string written;
  text::JsonWriter writer(written);
  write_json_form(writer, *from_text);
  const auto read_back = read_json_text(written, read);
  check(read_back.has_value() && *read_back == written_part(*from_text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto parsed = parse_json_text(input);
  const ParsedText* tree = parsed ? &*parsed : nullptr;

  exercise(input, tree, &Order::read);
  exercise(
      input, tree,
      +[](const nlohmann::json& value, ReadContext& context) { return list_of<read_as<Order>>(value, context); });
  exercise(input, tree, &Position::read);
  exercise(input, tree, &Instrument::read);
  exercise(input, tree, &AccountMetrics::read);
  if (tree) {
    ReadContext context;
    (void)read_text_map(tree->value, context);
    (void)json_value_text(tree->value);
  }
  return 0;
}
