// Shows each text the test gives ("input": [{line, text}]) in the status line the page shows
// it in, once connected, and reports how the window lays it out: the width of the text and
// of the line, the lines it takes, whether the line cuts it (its box or the window's leaves
// some of it out), and whether the order bar's controls moved and how much the bar grew.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const { until } = keyPresses;
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const box = (id) => document.getElementById(id).getBoundingClientRect();

  async function measure(line, text) {
    const element = document.getElementById(line);
    element.textContent = "";
    await nextFrame();
    const [sendBefore, barBefore] = [box("ob-send"), box("order-bar")];
    element.textContent = text;
    await nextFrame();
    const range = document.createRange();
    range.selectNodeContents(element);
    const shown = element.getBoundingClientRect();
    const page = document.documentElement.getBoundingClientRect();
    // Give or take the line's half-leading: the font's ink box is taller than its line.
    const inside = (rect, outer) =>
      rect.left >= outer.left - 0.5 && rect.right <= outer.right + 0.5 && rect.top >= outer.top - 2 && rect.bottom <= outer.bottom + 2;
    const lines = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
    const textBox = range.getBoundingClientRect();
    const send = box("ob-send");
    return {
      line,
      text,
      textWidth: textBox.width,
      lineWidth: element.clientWidth,
      lines: lines.size,
      cut:
        element.scrollWidth > element.clientWidth ||
        element.scrollHeight > element.clientHeight ||
        !inside(textBox, shown) ||
        !inside(textBox, page),
      controlsMoved: send.left !== sendBefore.left || send.top !== sendBefore.top,
      barGrew: box("order-bar").height - barBefore.height,
    };
  }

  async function probe() {
    await until(() => splashOpen, "the splash");
    dismissSplash();
    document.getElementById("connect-btn").click();
    await until(() => connected && document.getElementById("order-bar").checkVisibility(), "the connection");
    const measured = [];
    for (const { line, text } of await bridge.invoke("input")) measured.push(await measure(line, text));
    await bridge.invoke("report", { name: "measured", value: measured });
    await bridge.invoke("done");
  }

  probe().catch((error) =>
    bridge.invoke("report", { name: "probe failed", value: String(error) }).then(() => bridge.invoke("done")),
  );
})();
