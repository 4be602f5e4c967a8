// Trades from the keyboard as a trader would, with real key presses that the test sends to
// the window (xdotool): each step waits until the page shows its effect and reports what it
// saw; the test checks what reached the broker.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const text = (id) => document.getElementById(id).textContent;
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const report = (name, value) => bridge.invoke("report", { name, value });
  // xdotool commands, e.g. press("key", "shift+1").
  const press = (...keys) => bridge.invoke("press", { keys });

  async function until(condition, what) {
    for (let waited = 0; !condition(); waited += 20) {
      if (waited > 10000) {
        const focus = document.activeElement.id || document.activeElement.tagName;
        const status = JSON.stringify(text("ob-status"));
        throw new Error("gave up waiting for " + what + "; status " + status + ", focus " + focus);
      }
      await pause(20);
    }
  }

  let repeats = 0;
  document.addEventListener("keydown", (event) => {
    if (event.repeat) repeats += 1;
  });

  async function probe() {
    await until(() => splashOpen, "the splash");
    // Past the moment from which the splash takes a key.
    await pause(100);
    await press("key", "x");
    await until(() => !splashOpen, "the splash to go");
    await press("key", "c");
    await until(() => connected && text("m-equity") !== "--", "the connection");

    // b moves the focus to the symbol field, where keys are typed, not taken as hotkeys.
    await press("key", "b");
    await until(() => document.activeElement.id === "ob-symbol", "the symbol field's focus");
    await press("type", "aapl");
    await press("key", "shift+1", "shift+x");
    await report("typed", { symbol: document.getElementById("ob-symbol").value, status: text("ob-status") });
    await press("key", "BackSpace", "BackSpace", "Tab");

    await press("key", "shift+1");
    await until(() => text("ob-status").startsWith("Bought"), "the first order");
    await report("pressed", text("ob-status"));

    document.getElementById("ob-status").textContent = "";
    await press("keydown", "shift+1", "sleep", "0.5", "keyup", "shift+1");
    await until(() => text("ob-status").startsWith("Bought"), "the order of the held key");
    await report("held", { status: text("ob-status"), repeats });

    await press("key", "shift+x");
    await until(() => text("ob-status").startsWith("Closed"), "the close");
    await report("closed", text("ob-status"));

    const dialog = [];
    await press("key", "Escape");
    await until(() => configModalOpen, "the dialog to open");
    dialog.push(document.getElementById("config-modal").checkVisibility());
    await press("key", "Escape");
    await until(() => !configModalOpen, "the dialog to close");
    dialog.push(document.getElementById("config-modal").checkVisibility());
    await report("dialog", dialog);

    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    await bridge.invoke("screenshot");
    await report("closing", true);
    // The window closes under this press; its reply may never come.
    press("key", "ctrl+w").catch(() => {});
  }

  probe().catch((error) => report("probe failed", String(error)).then(() => bridge.invoke("done")));
})();
