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

  // `what` names what is waited for: a text, or a function that tells it when the wait fails.
  async function until(condition, what) {
    const deadline = Date.now() + hangLimitMs;
    while (!condition()) {
      if (Date.now() > deadline) {
        const focus = document.activeElement.id || document.activeElement.tagName;
        const status = JSON.stringify(document.getElementById("ob-status").textContent);
        const waited = typeof what === "function" ? what() : what;
        throw new Error("gave up waiting for " + waited + "; status " + status + ", focus " + focus);
      }
      await pause(20);
    }
  }

  // xdotool commands, e.g. press("key", "shift+1").
  const press = (...keys) => bridge.invoke("press", { keys });

  // Waits until the element `id` has the keyboard focus: keys that rely on where the focus
  // is go out only then.
  const focusOn = (id) => until(() => document.activeElement?.id === id, id + "'s focus");

  // Presses Tab once for each of `ids` and waits for the focus to reach that element before
  // the next: a key sent before the page has moved the focus goes elsewhere.
  async function tabTo(...ids) {
    for (const id of ids) {
      await press("key", "Tab");
      await focusOn(id);
    }
  }

  // Waits until the field `id` holds `value`: the keys typed into it have reached it.
  const fieldHolds = (id, value) => {
    const field = document.getElementById(id);
    return until(
      () => field.value === value,
      () => id + " to hold " + JSON.stringify(value) + " (it holds " + JSON.stringify(field.value) + ")",
    );
  };

  // Presses `keys` and waits until the key `code` (as a key event names it, e.g. "KeyX",
  // "Digit3") has come up once more: the keys pressed before it have reached the page too.
  async function pressUntilReleased(code, ...keys) {
    const before = released(code);
    await press(...keys);
    await until(() => released(code) > before, code + " to come up");
  }

  return { pause, until, press, focusOn, tabTo, fieldHolds, pressUntilReleased };
})();
