#pragma once
// One HTTP header as a (name, value) pair. Lists keep the order in which headers are sent
// or received, duplicates included.
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::dxtrade {

struct HttpHeader {
  std::string name;
  std::string value;

  friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

using HeaderList = std::vector<HttpHeader>;

// Header names compare without regard to ASCII case.
bool header_name_is(std::string_view name, std::string_view wanted);

std::string ascii_lower(std::string_view text);

}  // namespace kestrune::dxtrade
