/*
 * Builds kestrune's fixed shell configuration with one "main" window; page_answer_limit is not set
 * here, so it keeps its default of 5,000 ms.
 */
#include "shell/shell_config.h"

namespace kestrune::shell {

ShellConfig product_shell_config() {
  return {
      .product_name = "kestrune",
      .version = "0.9.0",
      .identifier = "com.marvolent.kestrune",
      .windows = {{
          .label = "main",
          .title = "kestrune",
          .start_page = "index.html",
          .width = 1000,
          .height = 620,
          .min_width = 900,
          .min_height = 500,
      }},
      .content_security_policy = "default-src 'self'; style-src 'self' 'unsafe-inline';",
  };
}

}  // namespace kestrune::shell
