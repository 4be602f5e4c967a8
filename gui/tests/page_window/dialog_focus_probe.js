// Opens the configuration dialog with Escape from the order bar's symbol field and types on,
// with real key presses that the test sends to the window (xdotool), and reports where the
// keys went once the last of them has reached the page.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const { until, press, focusOn, fieldHolds, pressUntilReleased } = keyPresses;
  const text = (id) => document.getElementById(id).textContent;
  const value = (id) => document.getElementById(id).value;
  const report = (name, value) => bridge.invoke("report", { name, value });

  async function probe() {
    await until(() => splashOpen, "the splash");
    dismissSplash();
    document.getElementById("connect-btn").click();
    await until(() => connected && text("m-equity") !== "--", "the connection");

    await press("key", "b");
    await focusOn("ob-symbol");
    await press("type", "--delay", "60", "MSFT");
    await fieldHolds("ob-symbol", "MSFT");
    await press("key", "Escape");
    await until(() => configModalOpen, "the dialog to open");
    await pressUntilReleased("Digit3", "type", "--delay", "60", "4003");
    await report("typed", {
      focus: document.activeElement.id,
      symbol: value("ob-symbol"),
      gateway: value("cfg-gateway"),
      groups: ["cfg-dxtrade-fields", "cfg-ibkr-fields"].map((id) => document.getElementById(id).checkVisibility()),
    });
    await bridge.invoke("done");
  }

  probe().catch((error) => report("probe failed", String(error)).then(() => bridge.invoke("done")));
})();
