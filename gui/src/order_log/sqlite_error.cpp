#include "order_log/sqlite_error.h"

#include <sqlite3.h>

namespace kestrune::order_log {
namespace {

// The low byte is the primary code under any extended one.
int primary(int code) { return code & 0xff; }

}  // namespace

bool SqliteError::passing() const {
  switch (primary(code)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      return true;
    default:
      return false;
  }
}

bool SqliteError::read_only() const { return primary(code) == SQLITE_READONLY; }

}  // namespace kestrune::order_log
