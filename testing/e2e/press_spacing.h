#pragma once
// Whether the program acts on two presses as far apart as its window received them. How far
// apart xdotool sends them is not how far apart they arrive: a stalled X server hands two
// queued presses over at once as readily as it delays one. That much is the machine's, so
// the presses are timed as the window received them (key_receipts.h), and what the program
// made of them is judged against that.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "key_receipts.h"
#include "program_window.h"

namespace kestrune::e2e {

// Runs `press_pair` (two presses `pressed` apart in `window`, answering how far apart the
// program acted on them) up to `tries` times, until the window receives a pair at its
// spacing (give or take half of `pressed`) and the program acts on it as far apart as
// received, give or take a quarter of `pressed`: a program that runs the presses' actions on
// a timer of its own acts on them together, or a tick apart, every time. A pair the window
// received off its spacing shows nothing of the program and is pressed again. So is one the
// program acted on otherwise: on two busy cores a starved program now and then hands two
// received presses on together too, but not pair after pair, and the tries are many for
// that. The test fails when the program acted otherwise on every pair received at its
// spacing, and is skipped, with the receipts as its reason, only when the window received
// none at its spacing.
inline void expect_pair_acted_as_received(const ProgramWindow& window,
                                          const std::function<std::chrono::steady_clock::duration()>& press_pair,
                                          std::chrono::milliseconds pressed, int tries = 30) {
  using std::chrono::milliseconds;
  const auto text = [](milliseconds span) { return std::to_string(span.count()) + " ms"; };
  std::string received_off;
  std::string acted_otherwise;
  for (int attempt = 0; attempt < tries; ++attempt) {
    KeyReceipts receipts(window.xid());
    const auto acted = std::chrono::duration_cast<milliseconds>(press_pair());
    const auto presses = receipts.presses();
    if (presses.size() != 2) {
      ADD_FAILURE() << "pressed twice, the window received " << presses.size() << " presses";
      return;
    }
    const milliseconds received = presses[1] - presses[0];
    if (received < pressed / 2 || received > pressed * 3 / 2) {
      received_off += (received_off.empty() ? "" : ", ") + text(received);
      continue;
    }
    if (acted >= received - pressed / 4 && acted <= received + pressed / 4) return;
    acted_otherwise += (acted_otherwise.empty() ? "" : "; ") +
                       ("received " + text(received) + " apart, acted on " + text(acted) + " apart");
  }
  const std::string what = "pressed " + text(pressed) + " apart: ";
  if (!acted_otherwise.empty()) {
    ADD_FAILURE() << what << acted_otherwise;
    return;
  }
  GTEST_SKIP() << what << "the window received every pair off its spacing (" << received_off
               << " apart): the machine did not deliver the presses at their spacing";
}

}  // namespace kestrune::e2e
