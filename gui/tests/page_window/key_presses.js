// What the probes that press keys share: waits with a deadline that fail with what the page
// shows, and real key presses that the test sends to the window (xdotool). xdotool ends once
// it has sent the keys, not once the page has handled them; a probe that reads what keys did
// waits until the page has seen the last of them come up.
"use strict";

const keyPresses = (() => {
  const bridge = window.__KESTRUNE__;
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // How often each key (event.code) has come up, wherever the focus was.
  const releases = new Map();
  window.addEventListener("keyup", (event) => releases.set(event.code, (releases.get(event.code) ?? 0) + 1), true);
  const released = (code) => releases.get(code) ?? 0;

  // A guard against a hang only, as long as a loaded machine may take, and shorter than the
  // test's own limit so that a stuck wait says what the page shows.
  const hangLimitMs = 120000;

  async function until(condition, what) {
    const deadline = Date.now() + hangLimitMs;
    while (!condition()) {
      if (Date.now() > deadline) {
        const focus = document.activeElement.id || document.activeElement.tagName;
        const status = JSON.stringify(document.getElementById("ob-status").textContent);
        throw new Error("gave up waiting for " + what + "; status " + status + ", focus " + focus);
      }
      await pause(20);
    }
  }

  // xdotool commands, e.g. press("key", "shift+1").
  const press = (...keys) => bridge.invoke("press", { keys });

  // Waits until the element `id` has the keyboard focus: keys that rely on where the focus
  // is go out only then.
  const focusOn = (id) => until(() => document.activeElement?.id === id, id + "'s focus");

  // Presses `keys` and waits until the key `code` (as a key event names it, e.g. "KeyX",
  // "Digit3") has come up once more: the keys pressed before it have reached the page too.
  async function pressUntilReleased(code, ...keys) {
    const before = released(code);
    await press(...keys);
    await until(() => released(code) > before, code + " to come up");
  }

  return { pause, until, press, focusOn, pressUntilReleased };
})();
