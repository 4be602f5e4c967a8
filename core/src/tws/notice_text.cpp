#include "tws/notice_text.h"

namespace kestrune::tws {

std::string notice_text(const ErrorNotice& notice) {
  return "TWS error " + std::to_string(notice.code) + ": " + notice.message;
}

}  // namespace kestrune::tws
