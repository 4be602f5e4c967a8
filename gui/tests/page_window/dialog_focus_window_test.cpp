// The configuration dialog takes the keyboard focus in the real window: with IBKR configured
// (the URL field hidden), keys typed after Escape from the order bar's symbol field land in
// the dialog, not in the symbol field behind it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "page_window_fixture.h"
#include "probed_page.h"

namespace kestrune::page_window {
namespace {

TEST_F(PageWindow, DialogTakesTheKeysTypedAfterEscapeWithIbkrConfigured) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  m_config.broker.broker_type = config::BrokerType::Ibkr;
  run(dialog_focus_page());
  ASSERT_FALSE(m_timed_out) << "the probe did not finish; it saw " << report("typed");
  ASSERT_TRUE(report("probe failed").is_null()) << report("probe failed");

  EXPECT_EQ(
      report("typed"),
      nlohmann::json({{"focus", "cfg-gateway"}, {"symbol", "MSFT"}, {"gateway", "4003"}, {"groups", {false, true}}}));
}

}  // namespace
}  // namespace kestrune::page_window
