// Drives the real page as a trader would (Connect), waits until the connected state is
// drawn, then plays the scenario the test names: report what the connected page shows and
// how this engine formats times and numbers, or hand the keyboard to the test for an order
// typed into the order bar and report what the bar shows once it is sent.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const text = (id) => document.getElementById(id).textContent;
  const shown = () => text("status-text") === "dxTrade" && text("m-equity") !== "--" && text("account-desc") !== "";

  function report(name, value) {
    return bridge.invoke("report", { name, value });
  }

  async function until(condition) {
    while (!condition()) await new Promise((resolve) => setTimeout(resolve, 20));
  }

  async function connect() {
    // Start-up has asked for the state once the splash is up; then connect.
    await until(() => splashOpen);
    dismissSplash();
    document.getElementById("connect-btn").click();
    await until(shown);
  }

  async function connectedLook() {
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
  }

  // The test types; the page reports each focus move, so a lost key shows where it went.
  async function orderEntry() {
    const focusTrail = [];
    document.addEventListener("focusin", (event) => {
      focusTrail.push(event.target.id || event.target.tagName);
      report("focus trail", focusTrail);
    });
    await bridge.invoke("keyboard");
    const status = () => text("ob-status");
    await until(() => status() === "Order sent" || status().startsWith("Error: "));
    await report("order bar", {
      status: status(),
      name: text("ob-symbol-name"),
      borrow: text("ob-borrow"),
      quote: text("ob-quote"),
      symbolField: document.getElementById("ob-symbol").value,
    });
  }

  async function probe() {
    const scenario = await bridge.invoke("scenario");
    await connect();
    if (scenario === "order_entry") await orderEntry();
    else await connectedLook();
    // Two frames and a moment for the window to composite them, so the picture shows what the
    // DOM holds (the frames alone leave the window one paint behind).
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    await new Promise((resolve) => setTimeout(resolve, 250));
    await bridge.invoke("screenshot");
    await bridge.invoke("done");
  }

  probe().catch((error) => report("probe failed", String(error)).then(() => bridge.invoke("done")));
})();
