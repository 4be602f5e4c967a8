#pragma once
// Whether a unique index another tool put on this program's table `orders` could make a row
// the program writes collide with another row: the file is then not the program's, while an
// index its writes can never collide on is the other tool's affair.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "order_log/sqlite_database.h"
#include "order_log/sqlite_error.h"

namespace kestrune::order_log {

// The first unique index of the file's `orders`, by name, on which a row the program adds, or
// a version it writes again, could collide with another row; none when there is no such
// index. `program_columns` are the columns the program declares, which the table holds as it
// declares them. Reads the file only.
[[nodiscard]] std::expected<std::optional<std::string>, SqliteError> colliding_unique_index(
    SqliteDatabase& database, const std::vector<std::string>& program_columns);

}  // namespace kestrune::order_log
