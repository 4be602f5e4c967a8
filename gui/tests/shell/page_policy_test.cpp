// What the served page may do under its completed policy, and what the app scheme
// answers.
#include <gtest/gtest.h>

#include "shell/content_security_policy.h"
#include "shell_harness.h"
#include "test_pages.h"

namespace kestrune::shell::testing {
namespace {

using nlohmann::json;

TEST(PagePolicy, OnlyHashedAndOwnOriginScriptsRunAndStyleAttributesApply) {
  ShellHarness harness(ShellHarness::test_context("policy.html"));
  EXPECT_EQ(harness.run(), 0);
  ASSERT_FALSE(harness.timed_out());
  EXPECT_EQ(harness.report("failure"), json());

  // Each flag is what the page saw: only the inline script whose hash the policy lists ran, while
  // an injected inline script, an event-handler attribute, eval and the Function constructor were
  // all refused.
  EXPECT_EQ(harness.report("scripts"), (json{{"hashedInline", true},
                                             {"injectedInline", false},
                                             {"handlerAttribute", false},
                                             {"evalBlocked", true},
                                             {"functionBlocked", true}}));
  // The value set through a style attribute is read back, so the policy leaves style attributes in
  // force.
  EXPECT_EQ(harness.report("style_attribute"), "123px");
}

TEST(PagePolicy, TheSchemeServesTheTableOnlyAndSendsThePolicyWithPages) {
  ShellHarness harness(ShellHarness::test_context("policy.html"));
  EXPECT_EQ(harness.run(), 0);
  ASSERT_FALSE(harness.timed_out());

  // Paths must match the served table exactly: case, a trailing slash and the bare root all miss,
  // while "/../policy.html" resolves to "/policy.html" under URL dot-segment rules and is served.
  EXPECT_EQ(
      harness.report("statuses"),
      (json{
          {"/missing.js", 404}, {"/POLICY.html", 404}, {"/", 404}, {"/policy.html/", 404}, {"/../policy.html", 200}}));
  const Asset* page = test_pages().find("/policy.html");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->page_script_hashes.size(), 1u);
  // The expected header is computed with page_policy from the product configuration and this
  // page's single script hash.
  const std::string policy = page_policy(product_shell_config().content_security_policy, test_pages(), *page);
  EXPECT_EQ(harness.report("page_headers"), (json{{"status", 200}, {"type", "text/html"}, {"policy", policy}}));
  // Only the HTML page carries the policy header; the script response has none.
  EXPECT_EQ(harness.report("script_headers"),
            (json{{"status", 200}, {"type", "text/javascript"}, {"policy", nullptr}}));
}

}  // namespace
}  // namespace kestrune::shell::testing
