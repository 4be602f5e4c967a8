#pragma once
// The one queue onto the main thread. Everything the shell sends to the page goes through
// it, so what one thread sends arrives in the order sent, and what several threads send
// arrives in the order the queue received it.
//
// Work that hands something to a page holds the queue until the page has handled it, so
// what the page is slower to take waits here, where a newer value can replace an older one
// (post_latest_to_page), rather than inside the web view without end. A page that does not
// report within the answer limit no longer holds it; but from then on, until the page
// reports something handled, no value of a slot goes in: the newest waits here, and what
// was queued behind it waits with it, in order.
#include <chrono>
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

// Posts work that hands the page a value standing for every value of `slot` before it: one
// of the same slot that still waits is dropped, and this one goes behind everything queued
// so far. So at most one value of a slot waits, and what was queued after the dropped one
// no longer waits for it.
void post_latest_to_page(std::string slot, PageWork work);

// How long work may hold the queue before the page reports it handled; after that it
// counts as handled, with one line on standard error. Zero waits without limit. From any
// thread; applies to work that starts afterwards.
void set_page_answer_limit(std::chrono::milliseconds limit);

}  // namespace kestrune::shell
