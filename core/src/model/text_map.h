#pragma once
// A map from text to text, in byte order of its keys so that what is written from it comes
// out the same every time.
#include <map>
#include <string>

namespace kestrune::model {

using TextMap = std::map<std::string, std::string>;

}  // namespace kestrune::model
