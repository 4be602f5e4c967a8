// The page's side of the load bench: connects as a trader would, waits until the large state
// is drawn, then logs for each "state-update" (by the quote stamp it carries) when it has
// been handled and when the frame after it was drawn (the wall clock in microseconds) and how
// long the page's handler took, and the time between animation frames, and sends them to the
// bench twice a second.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const text = (id) => document.getElementById(id).textContent;
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const wallMicros = () => Math.round((performance.timeOrigin + performance.now()) * 1000);
  // The symbol the bench quotes.
  const QUOTED = "SYM0";
  const SEND_EVERY_MS = 500;

  let applied = [];
  let frames = [];
  let drawn = [];
  let handlers = [];

  // The page's handler of a state, timed: the page's listener finds it by its global name.
  const pageHandler = onStateUpdate;
  let handlerMicros = 0;
  window.onStateUpdate = (state) => {
    const start = performance.now();
    pageHandler(state);
    handlerMicros = Math.round((performance.now() - start) * 1000);
  };
  // The bench's new orders ([order id, wall clock] once a handled state held it) and keydowns.
  let orders = [];
  let keys = [];
  const seenOrders = new Set();

  // Registered after the page's own listener, so it runs once the page has handled the event.
  // A timer set in the next frame's callback runs once that frame is drawn.
  bridge.listen("state-update", (event) => {
    const stamp = event.payload?.state?.prices?.[QUOTED]?.timestamp;
    const now = wallMicros();
    for (const order of event.payload?.state?.orders ?? []) {
      const id = order.orderId;
      if (typeof id === "string" && id.startsWith("bench-") && !seenOrders.has(id)) {
        seenOrders.add(id);
        orders.push([id, now]);
      }
    }
    if (stamp === undefined) return;
    applied.push([stamp, now]);
    handlers.push([stamp, handlerMicros]);
    requestAnimationFrame(() => setTimeout(() => drawn.push([stamp, wallMicros()]), 0));
  });
  window.addEventListener(
    "keydown",
    (event) => {
      if (event.key === "Shift") keys.push(wallMicros());
    },
    true,
  );

  let lastFrame = null;
  function logFrame(now) {
    if (lastFrame !== null) frames.push([wallMicros(), now - lastFrame]);
    lastFrame = now;
    requestAnimationFrame(logFrame);
  }

  function sendSamples() {
    const samples = { applied, frames, drawn, handlers, orders, keys };
    applied = [];
    frames = [];
    drawn = [];
    handlers = [];
    orders = [];
    keys = [];
    bridge.invoke("samples", samples).catch(() => {});
  }

  async function probe() {
    const sizes = await bridge.invoke("sizes");
    while (!splashOpen) await pause(20);
    dismissSplash();
    // The order bar shows the quoted symbol, as for a trader watching it.
    document.getElementById("ob-symbol").value = QUOTED;
    document.getElementById("connect-btn").click();
    while (text("ord-count") !== String(sizes.orders) || text("pos-count") !== String(sizes.positions)) {
      await pause(20);
    }
    requestAnimationFrame(logFrame);
    setInterval(sendSamples, SEND_EVERY_MS);
    await bridge.invoke("ready");
  }

  probe().catch((error) => bridge.invoke("failed", { error: String(error) }));
})();
