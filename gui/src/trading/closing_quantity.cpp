#include "trading/closing_quantity.h"

#include <cmath>

namespace kestrune::trading {

double closing_quantity(double position_quantity, double fraction) {
  const double whole = std::fabs(position_quantity);
  if (fraction >= 1.0) return whole;
  double part = std::ceil(whole * fraction);
  if (std::isnan(part) || part < 1.0) part = 1.0;
  return part < whole ? part : whole;
}

}  // namespace kestrune::trading
