// Turns the mouse wheel over a long orders table while orders keep arriving, and leaves the
// view a few pixels above the table's end, then reports how far the view moved against the
// table's oldest rows, which arrivals at the top never move. The test gives the number of
// orders at first and the wheel clicks to turn ("input": {initial, clicks}).
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const { until, press } = keyPresses;
  const section = document.getElementById("orders-section");
  const body = document.getElementById("orders-body");
  const count = () => Number(document.getElementById("ord-count").textContent);

  // The wheel steps that reached the page over the table, as the page was told of them.
  const steps = [];
  section.addEventListener("wheel", (event) => steps.push(event.deltaY), { passive: true });

  // How far the table's end stands below the section's top: arrivals add rows at the top and
  // leave it where it is; only the trader's scrolling moves it.
  const endBelowTop = () => body.getBoundingClientRect().bottom - section.getBoundingClientRect().top;
  const leftBelow = () => section.scrollHeight - section.clientHeight - section.scrollTop;

  // Waits until `more` orders have arrived since now, each drawn.
  async function arrivals(more) {
    const before = count();
    await until(() => count() >= before + more, more + " orders to arrive");
  }

  async function probe() {
    const { initial, clicks } = await bridge.invoke("input");
    await until(() => splashOpen, "the splash");
    dismissSplash();
    // Gone, not fading: the pointer's wheel goes to what lies on top.
    const splash = document.getElementById("hotkey-splash");
    await until(() => getComputedStyle(splash).display === "none", "the splash to go");
    document.getElementById("connect-btn").click();
    await until(() => connected && count() >= initial, "the connection and its orders");
    const reports = {};

    // The wheel, turned down over the middle of the table: one click, whose step the page is
    // told, then the others one at a time. The engine may join steps that queue up into one
    // event, so the page has them all once their sum is the clicks' own.
    section.scrollTop = section.scrollHeight / 3;
    await arrivals(2);
    const box = section.getBoundingClientRect();
    const at = [String(Math.round(box.left + box.width / 2)), String(Math.round(box.top + box.height / 2))];
    const before = endBelowTop();
    const seenBefore = steps.length;
    await press("mousemove", "--window", "%window", ...at, "click", "5");
    await until(() => steps.length > seenBefore, "the first wheel step to reach the page");
    const step = steps[seenBefore];
    const turned = () => steps.slice(seenBefore).reduce((sum, delta) => sum + delta, 0);
    await press("mousemove", "--window", "%window", ...at, "click", "--repeat", String(clicks - 1), "--delay", "120", "5");
    await until(() => turned() >= clicks * step, clicks + " wheel steps to reach the page");
    // Every step has been scrolled by the time a few more states are drawn.
    await arrivals(5);
    reports.wheel = {
      step,
      events: steps.length - seenBefore,
      stepsTotal: turned(),
      moved: before - endBelowTop(),
    };

    // A view a few pixels up from the end, as a touchpad leaves it.
    section.scrollTop = section.scrollHeight - section.clientHeight - 30;
    await until(() => Math.abs(leftBelow() - 30) < 1, "the view 30 px above the end");
    const nearEnd = endBelowTop();
    await arrivals(5);
    reports.nearEnd = { leftBefore: 30, leftAfter: leftBelow(), moved: nearEnd - endBelowTop() };

    await bridge.invoke("report", { name: "wheel", value: reports });
    await bridge.invoke("done");
  }

  probe().catch((error) =>
    bridge
      .invoke("report", {
        name: "probe failed",
        value: `${error}; scrolled ${section.scrollTop} of ${section.scrollHeight} in ${section.clientHeight}, ${steps.length} wheel steps`,
      })
      .then(() => bridge.invoke("done")),
  );
})();
