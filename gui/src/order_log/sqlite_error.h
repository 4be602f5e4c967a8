#pragma once
// A failed SQLite call: SQLite's message and result code.
#include <string>

namespace kestrune::order_log {

struct SqliteError {
  std::string text;
  int code = 0;

  // Whether the file may take the same row later: it was busy, locked by another
  // connection, full, failing to read or write, read-only, or a file or folder that could
  // not be opened. Anything else (a constraint, a trigger, a value it will not store, a
  // file that is no database) is its answer for good.
  [[nodiscard]] bool passing() const;

  // Whether the connection found the file read-only. It keeps the mode it was opened in,
  // so only a new connection can write once the file takes writes again.
  [[nodiscard]] bool read_only() const;
};

}  // namespace kestrune::order_log
