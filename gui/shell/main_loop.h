#pragma once
// The one queue onto the main thread. Everything the shell sends to the page goes through
// it, so what one thread sends arrives in the order sent, and what several threads send
// arrives in the order the queue received it.
//
// Work that hands something to a page holds the queue until the page has handled it, so
// what the page is slower to take waits here, where a newer value can replace an older one
// (post_value_to_page), rather than inside the web view without end.
#include <functional>
#include <string>

namespace kestrune::shell {

// Called once, on the main thread, when the page has handled what it was handed.
using Handled = std::function<void()>;
// Hands something to a page and calls `handled` when the page is done with it (at once
// when it handed nothing).
using PageWork = std::function<void(Handled handled)>;

// Queues `work` on GLib's default main context, behind everything queued before it. From
// any thread. An exception escaping a work item is caught and reported without its text,
// since it may quote a command's arguments; the queue goes on.
void post_to_main_loop(std::function<void()> work);
void post_to_page(PageWork work);

// Posts a value for the page under `key` (an event's name). A value posted as `replaceable`
// shows only what stands now: while it is the last entry of the queue, the next value of the
// same key, replaceable or not, takes its place instead of queueing behind it. Anything
// queued after it keeps it, so the order of everything else holds.
enum class Replaceable { no, yes };
void post_value_to_page(const std::string& key, Replaceable replaceable, PageWork work);

}  // namespace kestrune::shell
