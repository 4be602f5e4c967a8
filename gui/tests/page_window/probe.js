// Drives the real page as a trader would (Connect), waits until the connected state is
// drawn, and reports what the page shows and how this engine formats times and numbers.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const text = (id) => document.getElementById(id).textContent;
  const shown = () => text("status-text") === "dxTrade" && text("m-equity") !== "--" && text("account-desc") !== "";

  function report(name, value) {
    return bridge.invoke("report", { name, value });
  }

  async function whenShown() {
    while (!shown()) await new Promise((resolve) => setTimeout(resolve, 20));
  }

  async function probe() {
    // Start-up has asked for the state once the splash is up; then connect.
    while (!splashOpen) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    dismissSplash();
    document.getElementById("connect-btn").click();
    await whenShown();
    // Two frames and a moment for the window to composite them, so the picture shows what the
    // DOM holds (the frames alone leave the window one paint behind).
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    await new Promise((resolve) => setTimeout(resolve, 250));
    await report("page", {
      status: text("status-text"),
      button: text("connect-btn"),
      account: text("account-desc"),
      accounts: [...document.getElementById("account-select").options].map((option) => option.text),
      metrics: ["m-equity", "m-bp", "m-openpl", "m-dayrpl", "m-margin"].map(text),
      badge: text("version-badge"),
    });
    await report("engine", {
      serverTime: Date.parse("2026-03-02T14:29:58.123+0000"),
      timeOfDay: new Date(Date.UTC(2026, 2, 2, 14, 30, 1)).toLocaleTimeString(),
      grouped: (12500).toLocaleString(),
      fixed: (1.005).toFixed(2),
    });
    await bridge.invoke("screenshot");
    await bridge.invoke("done");
  }

  probe().catch((error) => report("probe failed", String(error)).then(() => bridge.invoke("done")));
})();
