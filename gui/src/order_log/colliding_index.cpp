#include "order_log/colliding_index.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <set>
#include <string_view>

namespace kestrune::order_log {
namespace {

// The program writes a row in two ways. It adds one: its own columns as given, a fresh id,
// and each column another tool added at that column's default. Or it writes a version again:
// on the row of that order id and version it sets a fresh id and its own columns other than
// those two, and leaves the added columns as they are. A unique index lets neither collide
// with another row when its key
// - holds the id: no two rows share one, and each write takes a fresh one;
// - holds the order id and the version, both compared byte for byte: only the row of the
//   same version shares them, the one a version written again takes the place of;
// - or holds none of the columns a rewrite sets, nor an expression or a generated column
//   (either may be computed from them), and holds a column another tool added without a
//   default: an added row holds NULL there, and NULLs never collide, while a rewritten row
//   keeps its key. A partial index must also keep a rewritten row in or out of it: its
//   condition must name none of the columns a rewrite sets.
// The pragmas do not tell what a partial index's condition names; its text does. The text
// is only searched for those names, as words, also inside quotes and comments: a name found
// where it names no column refuses an index that could be accepted, but no index that names
// one is ever accepted.

constexpr const char* unique_indexes_sql =
    "SELECT name FROM pragma_index_list('orders', 'main') WHERE \"unique\" ORDER BY name";
constexpr const char* partial_indexes_sql =
    "SELECT name FROM pragma_index_list('orders', 'main') WHERE \"unique\" AND partial";
// An expression has no name, and reads as the empty text.
constexpr const char* key_columns_sql = "SELECT name FROM pragma_index_xinfo(?1, 'main') WHERE key";
constexpr const char* byte_compared_key_columns_sql =
    "SELECT name FROM pragma_index_xinfo(?1, 'main') WHERE key AND coll = 'BINARY' COLLATE NOCASE";
// Stored columns an added row leaves NULL unless it is given a value.
constexpr const char* without_default_sql =
    "SELECT name FROM pragma_table_xinfo('orders', 'main') "
    "WHERE hidden = 0 AND (dflt_value IS NULL OR dflt_value = 'NULL' COLLATE NOCASE)";
constexpr const char* generated_sql = "SELECT name FROM pragma_table_xinfo('orders', 'main') WHERE hidden <> 0";
constexpr const char* index_text_sql = "SELECT sql FROM main.sqlite_master WHERE type = 'index' AND name = ?1";

// The columns a rewrite leaves as they are: they identify the row it writes.
constexpr std::array<std::string_view, 2> version_columns = {"order_id", "version"};
constexpr std::string_view id_column = "id";
// What else names the id in a condition.
constexpr std::array<std::string_view, 3> row_id_names = {"rowid", "oid", "_rowid_"};

// SQLite compares names without the case of ASCII letters, and only of those.
std::string folded(std::string_view name) {
  std::string text(name);
  std::ranges::transform(text, text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return text;
}

using Names = std::set<std::string, std::less<>>;

struct TableColumns {
  // Set by a rewrite, or computed from what it sets, or naming the id.
  Names rewritten;
  // Added by another tool, without a default.
  Names left_empty;
};

std::expected<Names, SqliteError> folded_names(SqliteDatabase& database, const char* sql,
                                               const std::vector<std::string>& values = {}) {
  auto texts = database.query_texts(sql, values);
  if (!texts) return std::unexpected(texts.error());
  Names names;
  for (const std::string& text : *texts) names.insert(folded(text));
  return names;
}

std::expected<TableColumns, SqliteError> table_columns(SqliteDatabase& database,
                                                       const std::vector<std::string>& program_columns) {
  auto generated = folded_names(database, generated_sql);
  if (!generated) return std::unexpected(generated.error());
  auto without_default = folded_names(database, without_default_sql);
  if (!without_default) return std::unexpected(without_default.error());
  TableColumns columns{std::move(*generated), {}};
  for (std::string_view name : row_id_names) columns.rewritten.emplace(name);
  Names program;
  for (const std::string& column : program_columns) program.insert(folded(column));
  for (const std::string& column : program) {
    if (std::ranges::find(version_columns, column) == version_columns.end()) columns.rewritten.insert(column);
  }
  std::ranges::set_difference(*without_default, program, std::inserter(columns.left_empty, columns.left_empty.end()));
  return columns;
}

bool is_word_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Whether `sql` holds one of `names` as a word: a run of the characters an identifier is made
// of, wherever it stands.
bool names_any(std::string_view sql, const Names& names) {
  std::size_t start = 0;
  while (start < sql.size()) {
    if (!is_word_character(sql[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < sql.size() && is_word_character(sql[end])) ++end;
    if (names.contains(folded(sql.substr(start, end - start)))) return true;
    start = end;
  }
  return false;
}

std::expected<bool, SqliteError> could_collide(SqliteDatabase& database, const std::string& index, bool partial,
                                               const TableColumns& columns) {
  auto keys = folded_names(database, key_columns_sql, {index});
  if (!keys) return std::unexpected(keys.error());
  if (keys->contains(id_column)) return false;
  auto byte_compared = folded_names(database, byte_compared_key_columns_sql, {index});
  if (!byte_compared) return std::unexpected(byte_compared.error());
  if (std::ranges::all_of(version_columns, [&](std::string_view column) { return byte_compared->contains(column); })) {
    return false;
  }
  const auto rewritten = [&](const std::string& key) { return key.empty() || columns.rewritten.contains(key); };
  if (std::ranges::any_of(*keys, rewritten)) return true;
  if (std::ranges::none_of(*keys, [&](const std::string& key) { return columns.left_empty.contains(key); })) {
    return true;
  }
  if (!partial) return false;
  auto text = database.query_texts(index_text_sql, {index});
  if (!text) return std::unexpected(text.error());
  return text->empty() || text->front().empty() || names_any(text->front(), columns.rewritten);
}

}  // namespace

std::expected<std::optional<std::string>, SqliteError> colliding_unique_index(
    SqliteDatabase& database, const std::vector<std::string>& program_columns) {
  auto columns = table_columns(database, program_columns);
  if (!columns) return std::unexpected(columns.error());
  auto indexes = database.query_texts(unique_indexes_sql);
  if (!indexes) return std::unexpected(indexes.error());
  auto partial = database.query_texts(partial_indexes_sql);
  if (!partial) return std::unexpected(partial.error());
  for (const std::string& index : *indexes) {
    auto collides = could_collide(database, index, std::ranges::find(*partial, index) != partial->end(), *columns);
    if (!collides) return std::unexpected(collides.error());
    if (*collides) return index;
  }
  return std::nullopt;
}

}  // namespace kestrune::order_log
