// Shows long status texts once connected with positions and orders drawn and the page settled
// (its first "Updated:" stamp shown), at each window width the test gives, with the
// short-locate pane closed and open, and reports for each whether it reads whole or is cut
// with the whole text in its line's title, which controls it lies over or takes a click from
// (reachable_controls.js), and whether the tables and their buttons moved. The input:
// "widths", and "texts": {line, text} shown by the page's own writer, or {refused: "close"}
// and {refused: "switch"}, the text a refused close (the first position's Close) or account
// switch (to the second account) shows. Also reports the footer's height and the tables'
// places with no stamp and with the longest one.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const { until, press, pause } = keyPresses;
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const frames = async () => {
    await nextFrame();
    await nextFrame();
  };
  const place = (element) => {
    const box = element.getBoundingClientRect();
    return [box.left, box.top, box.width, box.height];
  };

  // The tables, their title rows and every Close and Cancel.
  function underPointer() {
    return [...document.querySelectorAll(".table-section, table, #positions-body button, #orders-body button")].map(place);
  }

  // The text in `line` as shown, against the controls reached `before` it showed.
  function readText(line, before) {
    const element = document.getElementById(line);
    const box = element.getBoundingClientRect();
    const inWindow = box.left >= -0.5 && box.right <= innerWidth + 0.5 && box.top >= -0.5 && box.bottom <= innerHeight + 0.5;
    return {
      lines: Math.round(box.height / parseFloat(getComputedStyle(element).lineHeight)),
      // Every line it shows is inside the window and on top, and it shows them all.
      whole:
        inWindow &&
        element.contains(document.elementFromPoint(box.left + 2, box.bottom - 2)) &&
        element.scrollWidth <= element.clientWidth &&
        element.scrollHeight <= element.clientHeight,
      titled: element.title === element.textContent,
      ...hiddenControls(before, reachableControls(), [box.left, box.top, box.right, box.bottom]),
    };
  }

  const show = (line, text) => (line === "ob-status" ? setOrderStatus(text) : setStatus(text));

  // The text the page shows for a refused close or account switch, as the trader gets it.
  async function refusedText(what) {
    if (what === "close") {
      document.querySelector("#positions-body button.btn-close").click();
      await until(() => document.getElementById("ob-status").textContent.startsWith("Close error: "), "the close's refusal");
      return { line: "ob-status", text: document.getElementById("ob-status").textContent };
    }
    const select = document.getElementById("account-select");
    select.value = select.options[1].value;
    select.dispatchEvent(new Event("change"));
    await until(() => document.getElementById("status-text").textContent.startsWith("Switch failed: "), "the switch's refusal");
    return { line: "status-text", text: document.getElementById("status-text").textContent };
  }

  async function resize(width) {
    await press("windowsize", "%window", String(width), String(innerHeight));
    await until(() => innerWidth === width, () => `the window ${width} px wide (it is ${innerWidth})`);
    await frames();
  }

  async function readFooter() {
    const stamp = document.getElementById("last-update");
    const earlier = stamp.textContent;
    const seen = [];
    // The longest time of day in the engine's own words.
    for (const text of ["--", "Updated: " + new Date(2026, 2, 2, 22, 59, 59).toLocaleTimeString()]) {
      stamp.textContent = text;
      await frames();
      seen.push({ stamp: text, footer: document.getElementById("footer").getBoundingClientRect().height, tables: underPointer() });
    }
    stamp.textContent = earlier;
    return seen;
  }

  async function probe() {
    const input = await bridge.invoke("input");
    await until(() => splashOpen, "the splash");
    dismissSplash();
    const splash = document.getElementById("hotkey-splash");
    await until(() => getComputedStyle(splash).display === "none", "the splash to go");
    document.getElementById("connect-btn").click();
    // Settled: the broker's reports drawn and their stamp shown, so nothing moves later on
    // its own.
    await until(
      () =>
        connected &&
        document.querySelector("#positions-body button.btn-close") !== null &&
        document.querySelector("#orders-body button.btn-cancel") !== null &&
        document.getElementById("last-update").textContent.startsWith("Updated: "),
      "the connection with a Close, a Cancel and the stamp",
    );
    const texts = [];
    for (const entry of input.texts) texts.push(entry.refused ? await refusedText(entry.refused) : entry);
    setOrderStatus("");
    setStatus(currentBrokerLabel);

    const shown = [];
    const footers = [];
    for (const paneOpen of [false, true]) {
      if (paneOpen) toggleLocatePane();
      for (const width of input.widths) {
        await resize(width);
        footers.push({ width, paneOpen, seen: await readFooter() });
        for (const { line, text } of texts) {
          const earlier = document.getElementById(line).textContent;
          await frames();
          const [controls, before] = [reachableControls(), underPointer()];
          show(line, text);
          await frames();
          const moved = JSON.stringify(underPointer()) !== JSON.stringify(before);
          shown.push({ width, paneOpen, line, text, ...readText(line, controls), moved });
          show(line, earlier);
        }
      }
    }
    // A picture with a long text in each line, at the last width.
    // Two frames and a moment for the window to composite them (the frames alone leave the
    // picture one paint behind); the picture is for a person, no check rests on it.
    for (const { line, text } of texts) show(line, text);
    await frames();
    await pause(250);
    await bridge.invoke("screenshot");
    await bridge.invoke("report", { name: "shown", value: shown });
    await bridge.invoke("report", { name: "footers", value: footers });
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
