"use strict";

// A listener that never returns: the page never reports the event handled.
(async () => {
  const { invoke, listen } = window.__KESTRUNE__;
  await listen("stuck", () => {
    for (;;) {
      // spins
    }
  });
  await invoke("stick");
})();
