#pragma once
// UTF-8 checks and walking. Outside input (broker texts, environment values, payloads) may
// hold any bytes; everything the system writes out is valid UTF-8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::text {

inline constexpr char32_t replacement_character = U'\uFFFD';

bool is_valid_utf8(std::string_view bytes);

// Decodes the scalar value at `pos` and advances `pos` past it; on an invalid sequence it
// returns nothing and advances over the maximal invalid prefix (one U+FFFD's worth).
std::optional<char32_t> next_scalar(std::string_view bytes, std::size_t& pos);

void append_utf8(std::string& out, char32_t scalar);

// Invalid sequences replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Number of scalar values (code points) in valid UTF-8 text.
std::size_t count_scalars(std::string_view text);

// The longest prefix holding at most `max_scalars` scalar values.
std::string_view first_scalars(std::string_view text, std::size_t max_scalars);

// The largest offset at or below `limit` at which a character starts.
std::size_t char_boundary_at_or_before(std::string_view text, std::size_t limit);

}  // namespace kestrune::text
