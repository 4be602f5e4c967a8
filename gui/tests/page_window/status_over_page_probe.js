// Shows each text the test gives ("input": [{line, text}]) in its status line once connected
// with positions and orders drawn, and reports whether it reads whole (inside the window, on
// top of what it lies over, every line) and where the tables and their first buttons stood
// before it showed and while it shows.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const { until } = keyPresses;
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const place = (element) => {
    const box = element.getBoundingClientRect();
    return [box.left, box.top, box.width, box.height];
  };

  // The tables, their title rows and the first Close and Cancel.
  function underPointer() {
    const found = {};
    for (const id of ["positions-section", "orders-section", "positions-table", "orders-table"]) {
      found[id] = place(document.getElementById(id));
    }
    for (const selector of ["#positions-body button.btn-close", "#orders-body button.btn-cancel"]) {
      found[selector] = place(document.querySelector(selector));
    }
    return found;
  }

  function readText(line) {
    const element = document.getElementById(line);
    const range = document.createRange();
    range.selectNodeContents(element);
    const rects = [...range.getClientRects()];
    const inWindow = (rect) =>
      rect.left >= -0.5 && rect.right <= innerWidth + 0.5 && rect.top >= -0.5 && rect.bottom <= innerHeight + 0.5;
    const onTop = (rect) => element.contains(document.elementFromPoint(rect.left + 1, rect.top + rect.height / 2));
    return {
      lines: new Set(rects.map((rect) => Math.round(rect.top))).size,
      whole:
        rects.length > 0 &&
        rects.every((rect) => inWindow(rect) && onTop(rect)) &&
        element.scrollWidth <= element.clientWidth &&
        element.scrollHeight <= element.clientHeight,
    };
  }

  async function probe() {
    await until(() => splashOpen, "the splash");
    dismissSplash();
    const splash = document.getElementById("hotkey-splash");
    await until(() => getComputedStyle(splash).display === "none", "the splash to go");
    document.getElementById("connect-btn").click();
    await until(
      () =>
        connected &&
        document.querySelector("#positions-body button.btn-close") !== null &&
        document.querySelector("#orders-body button.btn-cancel") !== null,
      "the connection with a Close and a Cancel",
    );
    const shown = [];
    for (const { line, text } of await bridge.invoke("input")) {
      const element = document.getElementById(line);
      const earlier = element.textContent;
      await nextFrame();
      const before = underPointer();
      element.textContent = text;
      await nextFrame();
      shown.push({ line, text, ...readText(line), before, after: underPointer() });
      element.textContent = earlier;
    }
    // A picture with a long text in each line.
    // Two frames and a moment for the window to composite them (the frames alone leave the
    // picture one paint behind); the picture is for a person, no check rests on it.
    for (const { line, text } of shown) document.getElementById(line).textContent = text;
    await nextFrame();
    await nextFrame();
    await keyPresses.pause(250);
    await bridge.invoke("screenshot");
    await bridge.invoke("report", { name: "shown", value: shown });
    await bridge.invoke("done");
  }

  probe().catch((error) =>
    bridge
      .invoke("report", {
        name: "probe failed",
        value: `${error}; ${document.getElementById("status-text").textContent}, ${document.getElementById("pos-count").textContent} positions, ${document.getElementById("ord-count").textContent} orders`,
      })
      .then(() => bridge.invoke("done")),
  );
})();
