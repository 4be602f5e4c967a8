// Opens the configuration dialog with Escape from the order bar's symbol field and types on,
// with real key presses that the test sends to the window (xdotool), and reports where the
// keys went.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const text = (id) => document.getElementById(id).textContent;
  const value = (id) => document.getElementById(id).value;
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const report = (name, value) => bridge.invoke("report", { name, value });
  // xdotool commands, e.g. press("key", "Escape").
  const press = (...keys) => bridge.invoke("press", { keys });

  async function until(condition) {
    while (!condition()) await pause(20);
  }

  async function probe() {
    await until(() => splashOpen);
    dismissSplash();
    document.getElementById("connect-btn").click();
    await until(() => connected && text("m-equity") !== "--");

    await press("key", "b");
    await until(() => document.activeElement.id === "ob-symbol");
    await press("type", "--delay", "60", "MSFT");
    await press("key", "Escape");
    await until(() => configModalOpen);
    await press("type", "--delay", "60", "4003");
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
