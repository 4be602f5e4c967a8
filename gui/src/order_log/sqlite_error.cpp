#include "order_log/sqlite_error.h"

#include <sqlite3.h>

namespace kestrune::order_log {

bool SqliteError::passing() const {
  // The low byte is the primary code under any extended one.
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
      return true;
    default:
      return false;
  }
}

}  // namespace kestrune::order_log
