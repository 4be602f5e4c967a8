// Shows long status texts with positions, orders and a short-locate offer drawn and the page
// settled (its first "Updated:" stamp shown), at each window width the test gives, and reports
// for each whether it reads whole or is cut and scrolls within its line, whether the line
// keeps the whole text and shows no tooltip, which controls it lies over or takes a click
// from (reachable_controls.js), and whether the tables, their buttons or the offer moved.
// The input:
// - "widths";
// - "description": the account description to wait for once connected;
// - "texts": {line, text, look} shown by the page's own writer, in the connected look with
//   the short-locate pane closed and open (look "pane": open only) or in the disconnected look
//   ("disconnected") once the connection is gone; or {refused: "close"}, {refused: "switch"},
//   {refused: "connect"}: the text a refused close (the first position's Close) or account
//   switch (to the second account) shows connected, or a refused connect (made before the
//   page connects) shows disconnected; each with "own" (the program's own text) passed on;
// - "hoverMs": how long the pointer rests on a cut text before it jumps to a control below;
// - "arrivals": {text (its index in "texts"), target (a selector)}: with the text shown, the
//   pointer rests on its line, then jumps to the target and clicks at once;
// - "offer": {accept, decline}: the refusals' prefixes; the locate offer's Accept and Decline
//   are clicked at each width and what the pane's status shows is read like the texts;
// - "shortestHeight": the window's smallest height, at which the offer is shown again with
//   the pointer resting in the pane.
// A cut text is also read to its end with the wheel, at the first width. Also reports the
// footer's height and the tables' places with no stamp and with the longest one.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const { until, press, pause, pressUntilReleased } = keyPresses;
  const byId = (id) => document.getElementById(id);
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const frames = async () => {
    await nextFrame();
    await nextFrame();
  };
  const place = (element) => {
    const box = element.getBoundingClientRect();
    return [box.left, box.top, box.width, box.height];
  };
  const writers = { "ob-status": setOrderStatus, "status-text": setStatus, "loc-status": setLocateStatus };
  const show = (line, text) => writers[line](text);

  // The tables, their title rows, every Close and Cancel, and the offer's pane and buttons.
  function underPointer() {
    const tables = document.querySelectorAll(".table-section, table, #positions-body button, #orders-body button");
    const offer = ["locate-pane", "locate-form", "lq-accept", "lq-decline"].map((id) => byId(id));
    return [...tables, ...offer].map((element) => (element.checkVisibility() ? place(element) : "hidden"));
  }
  const movedSince = (before) => JSON.stringify(underPointer()) !== JSON.stringify(before);

  // Accept and Decline inside the pane's view, where an offer is shown.
  function offerInView() {
    const pane = byId("locate-pane");
    if (!pane.checkVisibility() || !byId("locate-quote").checkVisibility()) return null;
    const top = pane.getBoundingClientRect().top + pane.clientTop;
    return ["lq-accept", "lq-decline"].every((id) => {
      const box = byId(id).getBoundingClientRect();
      return box.top >= top - 0.5 && box.bottom <= top + pane.clientHeight + 0.5 && box.bottom <= innerHeight + 0.5;
    });
  }

  // The text in `line` as shown, against the controls reached `before` it showed.
  function readText(line, text, before) {
    const element = byId(line);
    const box = element.getBoundingClientRect();
    const inWindow =
      box.left >= -0.5 && box.right <= innerWidth + 0.5 && box.top >= -0.5 && box.bottom <= innerHeight + 0.5;
    const cut = element.scrollHeight > element.clientHeight;
    return {
      lines: Math.round(element.scrollHeight / parseFloat(getComputedStyle(element).lineHeight)),
      // Every line it shows is inside the window and on top, and it shows them all.
      whole: inWindow && element.contains(document.elementFromPoint(box.left + 2, box.bottom - 2)) && !cut,
      kept: element.textContent === text,
      tooltip: element.title !== "",
      scrolls: cut && getComputedStyle(element).overflowY === "auto",
      offerInView: offerInView(),
      ...hiddenControls(before, reachableControls(), [box.left, box.top, box.right, box.bottom]),
    };
  }

  // The text the page shows for a refused close, account switch or connect, as the trader
  // gets it.
  async function refusedText(what) {
    if (what === "connect") {
      const button = byId("connect-btn");
      button.click();
      // The click disables the button at once; it is enabled again with the refusal shown.
      const refused = () => !button.disabled && byId("status-text").textContent.startsWith("Error: ");
      await until(refused, "the connect's refusal");
      return { line: "status-text", text: byId("status-text").textContent, look: "disconnected" };
    }
    if (what === "close") {
      byId("positions-body").querySelector("button.btn-close").click();
      await until(() => byId("ob-status").textContent.startsWith("Close error: "), "the close's refusal");
      return { line: "ob-status", text: byId("ob-status").textContent };
    }
    const select = byId("account-select");
    select.value = select.options[1].value;
    select.dispatchEvent(new Event("change"));
    await until(() => byId("status-text").textContent.startsWith("Switch failed: "), "the switch's refusal");
    return { line: "status-text", text: byId("status-text").textContent };
  }

  async function resize(width, height = innerHeight) {
    await press("windowsize", "%window", String(width), String(height));
    await until(
      () => innerWidth === width && innerHeight === height,
      () => `the window ${width}x${height} (it is ${innerWidth}x${innerHeight})`,
    );
    await frames();
  }

  const centre = (element) => {
    const box = element.getBoundingClientRect();
    return [String(Math.round(box.left + box.width / 2)), String(Math.round(box.top + box.height / 2))];
  };

  // The wheel steps that reached the page, wherever the pointer was.
  let wheelSteps = 0;
  window.addEventListener("wheel", () => wheelSteps++, { capture: true, passive: true });

  // Turns the wheel down over `line`, five clicks at a time, until it shows the end of its
  // text (a hang guard of 200 clicks), then three clicks more; whether it got there and
  // whether anything else moved.
  async function readByWheel(line) {
    const element = byId(line);
    const before = underPointer();
    const box = element.getBoundingClientRect();
    await press("mousemove", "--window", "%window", centre(element)[0], String(Math.round(box.top + 6)));
    const atEnd = () => element.scrollHeight - element.clientHeight - element.scrollTop < 1;
    // The engine may scroll a step over a few frames: it is done once nothing moves from one
    // pair of frames to the next.
    const places = () => JSON.stringify([element.scrollTop, byId("locate-pane").scrollTop, underPointer()]);
    const turn = async (clicks) => {
      const seen = wheelSteps;
      await press("click", "--repeat", String(clicks), "--delay", "30", "5");
      await until(() => wheelSteps >= seen + clicks, clicks + " wheel steps to reach the page");
      for (let last = null; places() !== last; ) {
        last = places();
        await frames();
      }
    };
    let clicks = 0;
    for (; !atEnd() && clicks < 200; clicks += 5) await turn(5);
    const reachedEnd = atEnd();
    await turn(3);
    return { line, clicks, reachedEnd, atEnd: atEnd(), moved: movedSince(before) };
  }

  // What a click on `target` reaches when the pointer jumps there from a cut text in `line`,
  // on which it rested for `hoverMs` (a tooltip of the text would show by then). The clicks
  // do nothing here: they are only recorded.
  const clicked = [];
  function recordClick(event) {
    if (!event.isTrusted) return;
    const target = event.target.closest("button, input, select") ?? event.target;
    clicked.push(event.type + " " + (target.id || target.className || target.tagName));
    event.stopPropagation();
    event.preventDefault();
  }
  async function clickOnArrival(line, target, hoverMs) {
    const box = byId(line).getBoundingClientRect();
    await press("mousemove", "--window", "%window", String(Math.round(box.left + 20)), String(Math.round(box.top + 6)));
    await pause(hoverMs);
    clicked.length = 0;
    const control = document.querySelector(target);
    // The shift key after the click: once it is up, the click has reached the page too.
    const jump = ["mousemove", "--window", "%window", ...centre(control), "click", "1", "key", "shift"];
    await pressUntilReleased("ShiftLeft", ...jump);
    const reached = [...clicked];
    await press("mousemove", "--window", "%window", "2", String(innerHeight - 2));
    const name = control.id || control.className;
    return { line, target, reached, expected: ["mousedown " + name, "click " + name] };
  }

  async function readFooter() {
    const stamp = byId("last-update");
    const earlier = stamp.textContent;
    const seen = [];
    // The longest time of day in the engine's own words.
    for (const text of ["--", "Updated: " + new Date(2026, 2, 2, 22, 59, 59).toLocaleTimeString()]) {
      stamp.textContent = text;
      await frames();
      seen.push({ stamp: text, footer: byId("footer").getBoundingClientRect().height, tables: underPointer() });
    }
    stamp.textContent = earlier;
    return seen;
  }

  // Shows `entry` and reads it as shown against the page just before.
  async function measure(entry, extra) {
    const { line, text } = entry;
    const earlier = byId(line).textContent;
    await frames();
    const [controls, before] = [reachableControls(), underPointer()];
    show(line, text);
    await frames();
    const read = { ...extra, line, text, own: entry.own, ...readText(line, text, controls), moved: movedSince(before) };
    show(line, earlier);
    return read;
  }

  async function probe() {
    const input = await bridge.invoke("input");
    await until(() => splashOpen, "the splash");
    dismissSplash();
    const splash = byId("hotkey-splash");
    await until(() => getComputedStyle(splash).display === "none", "the splash to go");
    // The refused connects first, then the one that connects.
    const texts = [];
    for (const entry of input.texts) {
      texts.push(entry.refused === "connect" ? { own: entry.own, ...(await refusedText("connect")) } : entry);
    }
    byId("connect-btn").click();
    // Settled: the broker's reports drawn and their stamp shown, so nothing moves later on
    // its own.
    await until(
      () =>
        connected &&
        byId("positions-body").querySelector("button.btn-close") !== null &&
        byId("orders-body").querySelector("button.btn-cancel") !== null &&
        byId("account-desc").textContent === input.description &&
        activeLocate !== null &&
        byId("last-update").textContent.startsWith("Updated: "),
      "the connection with a Close, a Cancel, the account described, an offer and the stamp",
    );
    for (const [index, entry] of texts.entries()) {
      if (entry.refused) texts[index] = { own: entry.own, ...(await refusedText(entry.refused)) };
    }
    setOrderStatus("");
    setStatus(currentBrokerLabel);
    const connectedTexts = texts.filter((entry) => entry.look === undefined);
    const paneTexts = texts.filter((entry) => entry.look === undefined || entry.look === "pane");

    const shown = [];
    const footers = [];
    const arrivals = [];
    const wheeled = [];
    window.addEventListener("mousedown", recordClick, true);
    window.addEventListener("click", recordClick, true);
    for (const width of input.widths) {
      await resize(width);
      footers.push({ width, seen: await readFooter() });
      for (const entry of connectedTexts) shown.push(await measure(entry, { width, paneOpen: false }));
      for (const { text, target } of input.arrivals) {
        show(texts[text].line, texts[text].text);
        await frames();
        arrivals.push({ width, ...(await clickOnArrival(texts[text].line, target, input.hoverMs)) });
        show(texts[text].line, "");
      }
      if (width === input.widths[0]) {
        for (const entry of connectedTexts.filter((entry) => !entry.own)) {
          show(entry.line, entry.text);
          await frames();
          wheeled.push(await readByWheel(entry.line));
          show(entry.line, "");
        }
      }
    }
    window.removeEventListener("mousedown", recordClick, true);
    window.removeEventListener("click", recordClick, true);

    toggleLocatePane();
    const offers = [];
    for (const width of input.widths) {
      await resize(width);
      for (const entry of paneTexts) shown.push(await measure(entry, { width, paneOpen: true }));
      // The offer's answers, refused with a server's page.
      for (const [button, prefix] of [
        ["lq-accept", input.offer.accept],
        ["lq-decline", input.offer.decline],
      ]) {
        setLocateStatus("");
        await frames();
        const [controls, before, inViewBefore] = [reachableControls(), underPointer(), offerInView()];
        byId(button).click();
        await until(() => byId("loc-status").textContent.startsWith(prefix), button + "'s refusal");
        await frames();
        const text = byId("loc-status").textContent;
        const read = readText("loc-status", text, controls);
        offers.push({ width, button, text, inViewBefore, ...read, moved: movedSince(before) });
        if (width === input.widths[0]) wheeled.push(await readByWheel("loc-status"));
      }
    }

    // In the smallest window, the offer shown again while the pointer rests on Request Locate,
    // as right after its click, and where Accept would land were the pane scrolled just far
    // enough to show the whole offer: the pane scrolls to show it all, and what lands under
    // the pointer is not Accept or Decline.
    const height = innerHeight;
    await resize(input.widths[0], input.shortestHeight);
    const pane = byId("locate-pane");
    const hideOffer = async () => {
      hideLocateQuote();
      pane.scrollTop = 0;
      await frames();
    };
    await hideOffer();
    const requestSpot = centre(byId("loc-submit"));
    byId("locate-quote").style.display = "";
    byId("locate-quote").scrollIntoView({ block: "nearest" });
    const acceptSpot = centre(byId("lq-accept"));
    await hideOffer();
    const offersAtPointer = [];
    for (const [x, y] of [requestSpot, acceptSpot]) {
      await press("mousemove", "--window", "%window", x, y);
      await until(() => pointerOverPane?.x === +x && pointerOverPane?.y === +y, `the pointer at ${x},${y}`);
      showLocateQuote(activeLocate);
      await frames();
      const underThePointer = document.elementFromPoint(+x, +y).closest("button, input, select");
      offersAtPointer.push({ at: [x, y], inView: offerInView(), scrolled: pane.scrollTop, under: underThePointer?.id ?? "" });
      await hideOffer();
    }
    showLocateQuote(activeLocate);
    await press("mousemove", "--window", "%window", "2", String(innerHeight - 2));
    await resize(input.widths.at(-1), height);

    // A picture with a long text in each line, at the last width.
    // Two frames and a moment for the window to composite them (the frames alone leave the
    // picture one paint behind); the picture is for a person, no check rests on it.
    for (const { line, text } of connectedTexts) show(line, text);
    await frames();
    await pause(250);
    await bridge.invoke("screenshot");

    // Disconnected: the refused connects.
    byId("connect-btn").click();
    await until(() => !connected && !byId("connect-btn").disabled, "the disconnect");
    for (const width of input.widths) {
      await resize(width);
      for (const entry of texts.filter((entry) => entry.look === "disconnected")) {
        shown.push(await measure(entry, { width, paneOpen: false }));
      }
    }
    await bridge.invoke("report", { name: "shown", value: shown });
    await bridge.invoke("report", { name: "offers", value: offers });
    await bridge.invoke("report", { name: "offersAtPointer", value: offersAtPointer });
    await bridge.invoke("report", { name: "arrivals", value: arrivals });
    await bridge.invoke("report", { name: "wheeled", value: wheeled });
    await bridge.invoke("report", { name: "footers", value: footers });
    await bridge.invoke("done");
  }

  probe().catch((error) =>
    bridge
      .invoke("report", {
        name: "probe failed",
        value:
          `${error}; ${byId("status-text").textContent}, ` +
          `${byId("pos-count").textContent} positions, ${byId("ord-count").textContent} orders`,
      })
      .then(() => bridge.invoke("done")),
  );
})();
