#pragma once
// The one queue onto the main thread. Everything the shell sends to the page goes through
// it, so what one thread sends arrives in the order sent, and what several threads send
// arrives in the order the queue received it.
#include <functional>

namespace kestrune::shell {

// Queues `work` on GLib's default main context, behind everything queued before it. From
// any thread. An exception escaping `work` is caught and reported without its text, since
// it may quote a command's arguments.
void post_to_main_loop(std::function<void()> work);

}  // namespace kestrune::shell
