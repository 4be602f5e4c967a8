#pragma once
// The layouts in which the system writes 64-bit reals. All of them start from the same
// shortest round-trip digits, so a value reads back exactly whichever layout shows it.
#include <string>

namespace kestrune::text {

// JSON: `100.0`, `0.00001`, `1e+16`, `2.5e-7`; NaN and infinities as `null`.
void append_real_json(std::string& out, double value);
// Debug: `100.0`, `0.0001`, `1e-5`, `1e16`, `NaN`, `inf`, `-0.0`.
void append_real_debug(std::string& out, double value);
// Plain: never an exponent and no `.0` for whole values: `100`, `0.5`, `-0`, `NaN`, `inf`.
void append_real_plain(std::string& out, double value);
// TOML: the plain layout with `.0` added to whole values while the first digit's decimal
// exponent is within -7…20 (`100.0`, `0.00000025`), else `1e21`, `1.5e-8`; `nan`, `-nan`,
// `inf`, `-inf`.
void append_real_toml(std::string& out, double value);

std::string real_json(double value);
std::string real_debug(double value);
std::string real_plain(double value);
std::string real_toml(double value);

}  // namespace kestrune::text
