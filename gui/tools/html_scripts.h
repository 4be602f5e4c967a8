#pragma once
// The inline scripts of an HTML page, as the browser sees them when it checks them against
// the content-security policy.
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::tools {

// The text of every script element that has content, in document order, with line ends
// turned into LF as the HTML parser does (CR LF and a lone CR each become LF). Script
// elements inside comments are not scripts.
std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace kestrune::tools
