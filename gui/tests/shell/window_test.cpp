// The product window on the X server: its title before and after the setup hook, its size
// and minimum, its icon, the embedded page rendering under its own policy, and run()
// ending when the window closes while a call is still being worked on.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "frontend/asset_table.h"
#include "shell_harness.h"
#include "window_picture.h"

namespace kestrune::shell::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// _NET_WM_ICON as numbers: width, height, then one ARGB value per pixel, per image.
std::vector<std::uint32_t> net_wm_icon(const std::string& window_id) {
  const std::string text =
      command_output("xprop -len 1048576 -id " + window_id + " -notype -f _NET_WM_ICON 32c _NET_WM_ICON");
  std::vector<std::uint32_t> values;
  std::istringstream in(text.substr(std::min(text.find('='), text.size())));
  for (std::string token; in >> token;) {
    if (!token.empty() && std::isdigit(static_cast<unsigned char>(token[0]))) {
      values.push_back(static_cast<std::uint32_t>(std::stoul(token)));
    }
  }
  return values;
}

std::vector<std::uint32_t> argb_of(const WindowIcon& icon) {
  std::vector<std::uint32_t> values{static_cast<std::uint32_t>(icon.width), static_cast<std::uint32_t>(icon.height)};
  for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
    values.push_back(std::uint32_t{icon.rgba[i + 3]} << 24 | std::uint32_t{icon.rgba[i]} << 16 |
                     std::uint32_t{icon.rgba[i + 1]} << 8 | icon.rgba[i + 2]);
  }
  return values;
}

// The window's pixels as the X server has them, taken on the main thread.
GdkPixbuf* capture_window(Shell& shell) {
  struct Capture {
    std::mutex mutex;
    std::condition_variable done;
    bool taken = false;
    GdkPixbuf* picture = nullptr;
  };
  auto capture = std::make_shared<Capture>();  // outlives a wait that gives up
  shell.dispatch([capture] {
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 0, 0, 1000, 620);
    std::lock_guard lock(capture->mutex);
    capture->picture = picture;
    capture->taken = true;
    capture->done.notify_one();
  });
  std::unique_lock lock(capture->mutex);
  if (!capture->done.wait_for(lock, hang_limit, [&] { return capture->taken; })) return nullptr;
  return capture->picture;
}

// Polls the window until the page shows, then keeps its picture as a test artefact.
bool wait_until_rendered(Shell& shell, const char* artefact, std::chrono::milliseconds limit = hang_limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    g_autoptr(GdkPixbuf) picture = capture_window(shell);
    if (picture != nullptr && shows_a_page(picture)) return gdk_pixbuf_save(picture, artefact, "png", nullptr, nullptr);
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(ProductWindow, TitleSizeIconAndPageOnTheXServer) {
  ShellHarness harness(build_app_context(frontend::asset_table()).value());
  std::string id_before_setup;
  std::string hints;
  std::string geometry;
  std::vector<std::uint32_t> icon;
  bool rendered = false;
  std::thread inspector;

  harness.on("get_version", [&](const json&, Reply reply) {
    reply.resolve("\"0.9.360-test\"");
    // The page's only call comes from its hashed inline script, which has just run.
    inspector = std::thread([&] {
      const std::string id = window_id_titled("kestrune v0.9.360-test");
      hints = command_output("xprop -id " + id + " WM_NORMAL_HINTS");
      geometry = command_output("xwininfo -id " + id);
      icon = net_wm_icon(id);
      rendered = wait_until_rendered(harness.shell(), KESTRUNE_ARTEFACT_DIR "/product_window.png");
      harness.shell().window("main")->close();
    });
  });

  const int exit_code = harness.run([&](Shell& shell) {
    gdk_display_sync(gdk_display_get_default());
    id_before_setup = window_id_titled("kestrune");
    shell.window("main")->set_title("kestrune v0.9.360-test");
  });
  if (inspector.joinable()) inspector.join();

  EXPECT_EQ(exit_code, 0);
  ASSERT_FALSE(harness.timed_out());
  EXPECT_FALSE(id_before_setup.empty()) << "no window titled \"kestrune\" before the setup hook";
  EXPECT_NE(hints.find("program specified minimum size: 900 by 500"), std::string::npos) << hints;
  EXPECT_EQ(hints.find("maximum size"), std::string::npos) << hints;
  EXPECT_NE(geometry.find("Width: 1000"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Height: 620"), std::string::npos) << geometry;
  EXPECT_TRUE(icon == argb_of(default_window_icon())) << "icon values: " << icon.size();
  EXPECT_TRUE(rendered) << "the page never showed in the window";
}

}  // namespace
}  // namespace kestrune::shell::testing
