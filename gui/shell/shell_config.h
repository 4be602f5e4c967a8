#pragma once
// What the shell knows of the application, fixed when the program is built: its identity,
// its windows and the content-security policy of its pages.
#include <chrono>
#include <string>
#include <vector>

namespace kestrune::shell {

struct WindowConfig {
  std::string label;       // how the program finds the window
  std::string title;       // until the program sets another
  std::string start_page;  // path of the first page below the app origin, "index.html"
  int width = 0;           // logical pixels
  int height = 0;
  int min_width = 0;  // the user cannot make it smaller; there is no maximum
  int min_height = 0;
};

struct ShellConfig {
  std::string product_name;
  std::string version;     // the configuration's version, not the build version
  std::string identifier;  // reverse-DNS name, also the X11 program class
  std::vector<WindowConfig> windows;
  // Sent with every HTML page once completed with the asset table's script hashes.
  std::string content_security_policy;
  // How long the shell waits for a page to report a reply or an event handled before it
  // counts as handled: a page whose script never returns holds nothing for ever.
  std::chrono::milliseconds page_answer_limit{5'000};
};

// kestrune's configuration: product "kestrune", version "0.9.0", identifier
// "com.marvolent.kestrune", one window "main" titled "kestrune" showing "index.html" at
// 1000 x 620 (at least 900 x 500), and the policy
// "default-src 'self'; style-src 'self' 'unsafe-inline';".
ShellConfig product_shell_config();

}  // namespace kestrune::shell
