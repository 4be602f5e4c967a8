#pragma once
// The policy sent with each HTML page: the configured policy completed with the script
// hashes of the asset table.
#include <span>
#include <string>
#include <string_view>

#include "shell/asset_table.h"

namespace kestrune::shell {

// The policy with 'self' and every hash source added to its "script-src" directive, which
// is appended when the policy has none (other directives keep their sources). Directives
// come out as "name source ...;" separated by single spaces; nothing is added twice.
std::string completed_policy(std::string_view policy, std::span<const std::string_view> hash_sources);

// The completed policy of one page of the table: the script-file hashes, then the page's
// own.
std::string page_policy(std::string_view policy, const AssetTable& table, const Asset& page);

}  // namespace kestrune::shell
