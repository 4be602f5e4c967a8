// Enters a limit order in the order bar with real key presses that the test sends to the
// window (xdotool), as a trader would without the mouse, and reports what the bar shows once
// it is sent; the test checks what reached the broker. The page reports each focus move, so
// a lost key shows where it went.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const { pause, until, press, tabTo, fieldHolds } = keyPresses;
  const text = (id) => document.getElementById(id).textContent;
  const report = (name, value) => bridge.invoke("report", { name, value });

  const focusTrail = [];
  document.addEventListener("focusin", (event) => {
    focusTrail.push(event.target.id || event.target.tagName);
    report("focus trail", focusTrail);
  });

  async function probe() {
    await until(() => splashOpen, "the splash");
    dismissSplash();
    document.getElementById("connect-btn").click();
    await until(() => connected && text("m-equity") !== "--", "the connection");

    // Past Connect and the account list to the symbol field; Enter looks it up at once.
    await tabTo("connect-btn", "account-select", "ob-symbol");
    await press("type", "--delay", "60", "aapl");
    await fieldHolds("ob-symbol", "aapl");
    await press("key", "Return");
    // Past BUY, SELL chosen.
    await tabTo("ob-buy", "ob-sell");
    await press("key", "space");
    await until(() => getOrderSide() === "SELL", "SELL to be chosen");
    // The order type stays LIMIT; the quantity replaces the 1 the field holds.
    await tabTo("ob-type", "ob-qty");
    await press("key", "ctrl+a");
    await press("type", "--delay", "60", "25");
    await fieldHolds("ob-qty", "25");
    await tabTo("ob-price");
    await press("type", "--delay", "60", "187.40");
    await fieldHolds("ob-price", "187.40");
    // The time in force stays DAY; SEND.
    await tabTo("ob-tif", "ob-send");
    await press("key", "Return");

    const status = () => text("ob-status");
    await until(() => status() === "Order sent" || status().startsWith("Error: "), "the order to be sent");
    // The lookup's reply goes its own way beside the order's.
    await until(() => text("ob-symbol-name") !== "", "the symbol's lookup");
    await report("order bar", {
      status: status(),
      name: text("ob-symbol-name"),
      borrow: text("ob-borrow"),
      quote: text("ob-quote"),
      symbolField: document.getElementById("ob-symbol").value,
    });
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    await pause(250);
    await bridge.invoke("screenshot");
    await bridge.invoke("done");
  }

  probe().catch((error) => report("probe failed", String(error)).then(() => bridge.invoke("done")));
})();
