#pragma once
// A failed SQLite call: SQLite's message and result code.
#include <string>

namespace kestrune::order_log {

struct SqliteError {
  std::string text;
  int code = 0;

  // Whether the file may take the same row later: it was busy, locked by another
  // connection, full, or failing to read or write. Anything else (a constraint, a trigger,
  // a value it will not store) is its answer to that row for good.
  [[nodiscard]] bool passing() const;
};

}  // namespace kestrune::order_log
