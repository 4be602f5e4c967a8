#pragma once
// How much of a position one closing order takes.
namespace kestrune::trading {

// The whole position (its absolute size) when `fraction` is 1 or more; otherwise that
// fraction of it rounded up to whole shares, at least one share and never more than the
// whole position. A fraction that gives no number (NaN) closes one share. The result is
// not a number, or infinite, when the position is.
double closing_quantity(double position_quantity, double fraction);

}  // namespace kestrune::trading
