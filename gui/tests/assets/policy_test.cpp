// Completing the configured policy with script hashes, and the origin rule that guards
// calls and navigation.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "shell/app_origin.h"
#include "shell/content_security_policy.h"

namespace kestrune::shell {
namespace {

// Per the cases, a missing script-src is appended with 'self' and the hashes. An existing one is
// matched case-insensitively and keeps its sources, and only absent tokens are added: SCRIPT-SRC
// already has 'self' and 'sha256-B', so only 'sha256-A' follows. Empty directives and stray ';' or
// tabs are dropped, and every directive ends with ';'.
TEST(CompletedPolicy, AddsSelfAndTheHashesToScriptSrc) {
  const std::vector<std::string_view> hashes = {"'sha256-A'", "'sha256-B'"};
  struct Case {
    std::string_view policy;
    std::string_view completed;
  };
  const Case cases[] = {
      {"default-src 'self'; style-src 'self' 'unsafe-inline';",
       "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-A' 'sha256-B';"},
      {"", "script-src 'self' 'sha256-A' 'sha256-B';"},
      {"script-src 'unsafe-eval'; img-src data:",
       "script-src 'unsafe-eval' 'self' 'sha256-A' 'sha256-B'; img-src data:;"},
      {"SCRIPT-SRC 'self' 'sha256-B'", "SCRIPT-SRC 'self' 'sha256-B' 'sha256-A';"},
      {" ;; default-src\t'none' ;", "default-src 'none'; script-src 'self' 'sha256-A' 'sha256-B';"},
  };
  for (const auto& c : cases) EXPECT_EQ(completed_policy(c.policy, hashes), c.completed) << c.policy;
}

// An empty hash list still yields script-src 'self'.
TEST(CompletedPolicy, WithoutHashesScriptsStillComeFromTheOwnOrigin) {
  EXPECT_EQ(completed_policy("default-src 'self';", {}), "default-src 'self'; script-src 'self';");
}

// Per the cases, the scheme must be kestrune and the host exactly localhost, with no port, user
// part or longer name, and a path of at least "/" must follow.
TEST(AppOrigin, OnlyPagesOfKestruneLocalhostBelongToTheApp) {
  struct Case {
    std::string_view uri;
    bool app_page;
  };
  const Case cases[] = {
      {"kestrune://localhost/index.html", true},
      {"kestrune://localhost/", true},
      {"kestrune://localhost/a/b.html?x=1#y", true},
      {"kestrune://localhost", false},
      {"kestrune://localhost.evil.example/index.html", false},
      {"kestrune://localhost:8080/index.html", false},
      {"kestrune://user@localhost/index.html", false},
      {"kestrune://evil/index.html", false},
      {"http://localhost/index.html", false},
      {"file:///index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_page(c.uri), c.app_page) << c.uri;
}

}  // namespace
}  // namespace kestrune::shell
