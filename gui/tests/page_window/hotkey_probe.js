// Trades from the keyboard as a trader would, with real key presses that the test sends to
// the window (xdotool): each step waits until the page shows its effect and reports what it
// saw; the test checks what reached the broker.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const { pause, until, press, focusOn, tabTo, fieldHolds, pressUntilReleased } = keyPresses;
  const text = (id) => document.getElementById(id).textContent;
  const report = (name, value) => bridge.invoke("report", { name, value });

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
    await focusOn("ob-symbol");
    // Every text the order bar's status shows from here on: the keys typed into the field
    // must add none before the order of the press after Tab, which must.
    const statuses = [];
    const collect = (changes) => {
      for (const change of changes) statuses.push(...[...change.addedNodes].map((node) => node.textContent));
    };
    const statusWatch = new MutationObserver(collect);
    statusWatch.observe(document.getElementById("ob-status"), { childList: true });
    await press("type", "aapl");
    await pressUntilReleased("KeyX", "key", "shift+1", "shift+x");
    await report("typed", document.getElementById("ob-symbol").value);
    await press("key", "BackSpace", "BackSpace");
    await fieldHolds("ob-symbol", "aapl");
    // Out of the symbol field, where hotkeys act.
    await tabTo("ob-buy");
    // A limit hotkey prices from the quote, which arrives when it arrives.
    await until(() => currentPrices.has("AAPL"), "the quote of AAPL");

    await press("key", "shift+1");
    await until(() => text("ob-status").startsWith("Bought"), "the first order");
    collect(statusWatch.takeRecords());
    statusWatch.disconnect();
    await report("pressed", statuses);

    document.getElementById("ob-status").textContent = "";
    // Its repeats are counted once it has come up. Held keys repeat only while it is held:
    // any other key that a busy machine holds a little long must type once.
    await bridge.invoke("auto-repeat", { on: true });
    try {
      await pressUntilReleased("Digit1", "keydown", "shift+1", "sleep", "0.5", "keyup", "shift+1");
    } finally {
      await bridge.invoke("auto-repeat", { on: false });
    }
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
