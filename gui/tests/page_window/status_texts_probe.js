// Shows each text the test gives ("input": [{line, text}]) in the status line the page shows
// it in, once connected, and reports how the window lays it out: the width of the text and
// of the line, and whether the line cuts it (it then ends in an ellipsis).
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const { until } = keyPresses;
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

  async function measure(line, text) {
    const element = document.getElementById(line);
    element.textContent = text;
    await nextFrame();
    const range = document.createRange();
    range.selectNodeContents(element);
    return {
      line,
      text,
      textWidth: range.getBoundingClientRect().width,
      lineWidth: element.clientWidth,
      cut: element.scrollWidth > element.clientWidth,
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
