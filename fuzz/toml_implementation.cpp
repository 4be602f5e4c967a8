// The TOML parser compiled into the fuzz target. The system's toml++ is a shared library
// built without coverage hooks or sanitizers; built here, libFuzzer can steer through the
// parser and the sanitizers check it. Its definitions take the place of the library's.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
