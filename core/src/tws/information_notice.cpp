#include "tws/information_notice.h"

namespace kestrune::tws {

bool is_information(const ErrorNotice& notice) {
  return (notice.code >= 2100 && notice.code < 2200) || notice.code == 1101 || notice.code == 1102;
}

}  // namespace kestrune::tws
