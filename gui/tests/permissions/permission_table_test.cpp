// The table the shell checks built-in calls against: what kestrune grants, to which
// window and origin, and how window patterns match labels.
#include "shell/permission_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shell/granted_permissions.h"
#include "shell/window_pattern.h"

namespace kestrune::shell {
namespace {

const PermissionTable& granted() {
  static const PermissionTable table = granted_permission_table().value();
  return table;
}

TEST(GrantedPermissions, NinetyOneNamesInNineGroupsEachForWindowMainOnLocalPages) {
  const auto& allowed = granted().allowed();
  EXPECT_EQ(allowed.size(), 91u);

  std::map<std::string, int> per_group;
  for (const auto& [name, grants] : allowed) {
    ASSERT_TRUE(name.starts_with("plugin:") && name.find('|') != std::string::npos) << name;
    ++per_group[name.substr(7, name.find('|') - 7)];
    ASSERT_EQ(grants.size(), 1u) << name;
    EXPECT_EQ(grants[0].origin, CallOrigin::local) << name;
    ASSERT_EQ(grants[0].windows.size(), 1u) << name;
    EXPECT_EQ(grants[0].windows[0].text(), "main") << name;
  }
  EXPECT_EQ(per_group, (std::map<std::string, int>{{"app", 7},
                                                   {"event", 4},
                                                   {"image", 5},
                                                   {"menu", 22},
                                                   {"path", 8},
                                                   {"resources", 1},
                                                   {"tray", 11},
                                                   {"webview", 4},
                                                   {"window", 29}}));
}

TEST(GrantedPermissions, CallsAreCheckedByNameWindowAndOrigin) {
  struct Case {
    const char* command;
    const char* window;
    CallOrigin origin;
    bool allowed;
  };
  const std::vector<Case> cases{
      {"plugin:window|set_title", "main", CallOrigin::local, true},
      {"plugin:window|close", "main", CallOrigin::local, true},
      {"plugin:window|set_always_on_top", "main", CallOrigin::local, true},
      {"plugin:window|title", "main", CallOrigin::local, true},
      {"plugin:event|listen", "main", CallOrigin::local, true},
      {"plugin:event|unlisten", "main", CallOrigin::local, true},
      // Not granted: the window may not be moved, resized, minimized, nor views created.
      {"plugin:window|minimize", "main", CallOrigin::local, false},
      {"plugin:window|set_size", "main", CallOrigin::local, false},
      {"plugin:window|create", "main", CallOrigin::local, false},
      {"plugin:webview|create_webview", "main", CallOrigin::local, false},
      {"plugin:nothing|here", "main", CallOrigin::local, false},
      // Names are exact: no case folding, no stray spaces, the prefix is required.
      {"plugin:window|Set_Title", "main", CallOrigin::local, false},
      {"plugin:window|set_title ", "main", CallOrigin::local, false},
      {"window|set_title", "main", CallOrigin::local, false},
      {"plugin:window|", "main", CallOrigin::local, false},
      // The program's own commands are not in the table; the shell lets them by unchecked.
      {"get_version", "main", CallOrigin::local, false},
      // Only the window "main", and only pages the shell serves itself.
      {"plugin:window|set_title", "Main", CallOrigin::local, false},
      {"plugin:window|set_title", "main2", CallOrigin::local, false},
      {"plugin:window|set_title", "other", CallOrigin::local, false},
      {"plugin:event|listen", "", CallOrigin::local, false},
      {"plugin:window|set_title", "main", CallOrigin::remote, false},
      {"plugin:event|listen", "main", CallOrigin::remote, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(granted().allows(c.command, c.window, c.origin), c.allowed)
        << c.command << " from \"" << c.window << "\" " << (c.origin == CallOrigin::local ? "local" : "remote");
  }
}

TEST(PermissionTable, GrantsOfOneNameAreAUnion) {
  PermissionTable::Allowed allowed;
  allowed["plugin:window|title"].push_back({.origin = CallOrigin::local, .windows = {*WindowPattern::compile("a*")}});
  allowed["plugin:window|title"].push_back({.origin = CallOrigin::remote, .windows = {*WindowPattern::compile("b")}});
  const PermissionTable table(std::move(allowed));

  EXPECT_TRUE(table.allows("plugin:window|title", "abc", CallOrigin::local));
  EXPECT_TRUE(table.allows("plugin:window|title", "b", CallOrigin::remote));
  // Window and origin must come from the same grant.
  EXPECT_FALSE(table.allows("plugin:window|title", "abc", CallOrigin::remote));
  EXPECT_FALSE(table.allows("plugin:window|title", "b", CallOrigin::local));
}

TEST(WindowPattern, MatchesWholeLabelsWithWildcards) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  const std::vector<Case> cases{
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "Main", false},
      {"main", "", false},
      {"*", "anything", true},
      {"*", "", true},
      {"main-*", "main-2", true},
      {"main-*", "main", false},
      {"?ain", "main", true},
      {"?ain", "ain", false},
      {"m*n", "main", true},
      {"m*n", "mainx", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYcZ", false},
      {"**a", "ba", true},
      // Many partial matches: must stay quick and give the right answer.
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const auto& c : cases) {
    auto pattern = WindowPattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(pattern->matches(c.label), c.matches) << "\"" << c.pattern << "\" against \"" << c.label << "\"";
  }
}

TEST(WindowPattern, AnEmptyPatternDoesNotCompile) { EXPECT_FALSE(WindowPattern::compile("")); }

}  // namespace
}  // namespace kestrune::shell
