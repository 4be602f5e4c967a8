// The page's sizes and its visible focus, read back as computed styles in every theme.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage, readFixture } from "./page_harness.mjs";

const THEMES = ["default", "terminal", "cyberpunk", "blood", "metal"];
const MUTED = "var(--text-muted)";

// Selector and the computed styles it must have; "var(--x)" stands for that variable's colour
// in the theme applied.
const SIZES = [
  ["#toolbar", { padding: "8px 22px", borderBottomWidth: "1px", columnGap: "10px" }],
  [".app-name", { fontSize: "17px", fontWeight: "700", letterSpacing: "1.5px" }],
  ["#connect-btn", { padding: "5px 14px", fontSize: "13px", borderRadius: "3px" }],
  ["#status-dot", { width: "9px", height: "9px", borderRadius: "50%" }],
  ["#status-text", { fontSize: "13px", color: MUTED, whiteSpace: "normal", overflowWrap: "anywhere" }],
  ["#account-select", { fontSize: "12px", maxWidth: "320px", textAlign: "right" }],
  ["#account-desc", { fontSize: "12px", marginTop: "8px" }],
  ["#metrics-bar", { paddingLeft: "320px" }],
  [".metric", { padding: "10px 16px" }],
  [".metric-label", { fontSize: "10px", letterSpacing: "1px" }],
  [".metric-value", { fontSize: "12px", fontWeight: "700" }],
  ["#order-bar", { padding: "10px 14px 14px", rowGap: "6px" }],
  ["#ob-row-controls", { columnGap: "10px" }],
  ["#ob-symbol", { width: "160px", height: "42px", fontSize: "22px", fontWeight: "700", textTransform: "uppercase" }],
  ["#ob-type", { height: "36px", fontSize: "13px" }],
  ["#ob-qty", { width: "90px", height: "36px", fontSize: "13px" }],
  ["#ob-price", { width: "110px", height: "36px", fontSize: "13px" }],
  ["#ob-tif", { height: "36px", fontSize: "13px" }],
  ["#ob-sell", { height: "36px", minWidth: "64px", fontSize: "13px", fontWeight: "700" }],
  ["#ob-send", { height: "36px", fontSize: "13px", fontWeight: "700", paddingLeft: "18px", paddingRight: "18px" }],
  ["#ob-symbol-group", { minWidth: "200px", maxWidth: "400px" }],
  ["#ob-symbol-name", { fontSize: "12px", fontWeight: "600", maxWidth: "400px", textOverflow: "ellipsis" }],
  ["#ob-status", { fontSize: "11px", color: MUTED, width: "280px", whiteSpace: "normal", overflowWrap: "anywhere" }],
  ["#ob-borrow", { fontSize: "10px", fontWeight: "700", padding: "1px 5px" }],
  ["#ob-quote", { fontSize: "15px", fontWeight: "700" }],
  [".section-header", { padding: "8px 22px" }],
  [".section-title", { fontSize: "13px", fontWeight: "700", textTransform: "uppercase" }],
  [".section-count", { fontSize: "12px" }],
  ["#positions-table", { tableLayout: "fixed", borderCollapse: "collapse" }],
  ["#orders-table th", { fontSize: "11px", fontWeight: "600", padding: "6px 12px", textAlign: "left" }],
  ["#orders-table th.num", { textAlign: "right" }],
  ["#orders-body td", { fontSize: "13px", padding: "5px 12px", lineHeight: "26px", textOverflow: "ellipsis" }],
  ["#orders-body td.num", { textAlign: "right", fontVariantNumeric: "tabular-nums" }],
  ["#orders-table .action-col", { width: "80px", textAlign: "center" }],
  ["#orders-empty", { fontSize: "13px", color: MUTED, textAlign: "center", padding: "24px" }],
  ["#resize-handle", { height: "5px" }],
  ["#locate-toggle", { padding: "4px 10px", fontSize: "12px", color: MUTED, borderRadius: "3px" }],
  ["#locate-close", { padding: "2px 8px", fontSize: "11px" }],
  ["#locate-pane", { width: "340px", minWidth: "340px", borderLeftWidth: "1px" }],
  [".locate-header", { padding: "8px 14px" }],
  ["#locate-form", { padding: "12px 14px", rowGap: "8px" }],
  ["#loc-symbol", { height: "32px", fontWeight: "700", textTransform: "uppercase" }],
  ["#loc-dest", { height: "32px" }],
  ["#loc-submit", { height: "32px" }],
  ["#loc-status", { fontSize: "11px", color: MUTED }],
  ["#locate-quote", { padding: "14px" }],
  ["#lq-symbol", { fontSize: "16px", fontWeight: "700" }],
  ["#lq-countdown", { fontSize: "14px", fontWeight: "700", fontVariantNumeric: "tabular-nums" }],
  [".lq-label", { fontSize: "11px" }],
  ["#lq-rate", { fontSize: "13px", fontWeight: "600" }],
  ["#lq-accept", { fontSize: "12px", fontWeight: "700" }],
  [".locate-history-title", { fontSize: "11px", paddingTop: "6px", paddingBottom: "6px" }],
  ["#locate-table th", { fontSize: "10px", padding: "4px 6px" }],
  ["#locate-body td", { fontSize: "11px", padding: "3px 6px", lineHeight: "22px" }],
  ["#footer", { padding: "8px 22px", fontSize: "11px", borderTopWidth: "1px" }],
  ["#version-badge", { fontSize: "10px", opacity: "0.4" }],
  ["#hotkey-splash", { position: "fixed", backgroundColor: "rgba(0, 0, 0, 0.85)" }],
  ["#config-modal", { position: "fixed", backgroundColor: "rgba(0, 0, 0, 0.85)" }],
  [".splash-box", { maxWidth: "min(700px, 90%)", padding: "28px 32px" }],
  [".splash-columns", { columnGap: "32px" }],
  [".splash-header", { fontSize: "14px", fontWeight: "700", textTransform: "uppercase" }],
  [".splash-hint", { fontSize: "11px", opacity: "0.6" }],
  [".modal-box", { width: "460px", maxWidth: "90%", padding: "24px", borderRadius: "6px" }],
  [".modal-header", { fontSize: "14px", fontWeight: "700", textTransform: "uppercase", marginBottom: "20px" }],
  ["label[for=cfg-url]", { fontSize: "11px", marginTop: "0px" }],
  ["label[for=cfg-user]", { fontSize: "11px", marginTop: "14px" }],
  ["#cfg-url", { height: "36px", fontSize: "12px" }],
  ["#cfg-pass", { height: "36px", fontSize: "12px" }],
  ["#cfg-pass-toggle", { width: "36px", height: "36px" }],
  ["#cfg-allow-live", { width: "16px", height: "16px", accentColor: "var(--accent)" }],
  [".checkbox-row", { marginTop: "16px" }],
  ["#cfg-save", { padding: "7px 18px", fontSize: "12px" }],
  [".modal-buttons", { marginTop: "24px" }],
];

// Text and number fields of the order bar and the pane, the dialog's text and password fields,
// and the account list: each shows the accent border while it has the focus.
const FOCUSABLE = [
  "ob-symbol", "ob-qty", "ob-price", "loc-symbol", "loc-qty",
  "cfg-url", "cfg-user", "cfg-pass", "cfg-account", "cfg-gateway", "account-select",
];

// Every region displayed, with one filled row in each table, so each rule has an element.
function showEverything() {
  document.getElementById("order-bar").classList.remove("hidden");
  for (const id of ["locate-pane", "locate-quote", "config-modal", "cfg-ibkr-fields", "account-select"]) {
    document.getElementById(id).style.display = "";
  }
  for (const body of ["orders-body", "locate-body"]) {
    const row = document.getElementById(body).insertRow();
    row.insertCell().textContent = "GME";
    row.insertCell().className = "num";
  }
}

function readStyles([sizes, themes]) {
  const probe = document.createElement("span");
  document.body.append(probe);
  const colour = (value) => {
    probe.style.color = value;
    return getComputedStyle(probe).color;
  };
  const seen = [];
  for (const theme of themes) {
    applyTheme(theme);
    for (const [selector, expected] of sizes) {
      const element = document.querySelector(selector);
      for (const [property, value] of Object.entries(expected)) {
        const actual = element ? getComputedStyle(element)[property] : "missing";
        const wanted = value.startsWith("var(") ? colour(value) : value;
        if (actual !== wanted) seen.push(`${theme} ${selector} ${property}: ${actual}, not ${wanted}`);
      }
    }
  }
  probe.remove();
  return seen;
}

// Each field focused, then blurred: the accent border and no outline only while focused.
function readFocus([ids, themes]) {
  const probe = document.body.appendChild(document.createElement("span"));
  const colour = (name) => ((probe.style.color = `var(${name})`), getComputedStyle(probe).color);
  const seen = [];
  for (const theme of themes) {
    applyTheme(theme);
    for (const id of ids) {
      const field = document.getElementById(id);
      field.focus();
      const focused = [document.activeElement.id, getComputedStyle(field).borderTopColor, getComputedStyle(field).outlineStyle];
      field.blur();
      const expected = [id, colour("--accent"), "none", colour("--border-color")];
      const actual = [...focused, getComputedStyle(field).borderTopColor];
      if (actual.join() !== expected.join()) seen.push(`${theme} ${id}: ${actual.join(" ")}, not ${expected.join(" ")}`);
    }
  }
  probe.remove();
  return seen;
}

test("sizes, type, muted texts and the focused fields' accent border follow the layout in every theme", async () => {
  const page = await openPage();
  try {
    await page.run(showEverything);
    assert.deepEqual(await page.run(readStyles, [SIZES, THEMES]), []);
    // The regions' own field rules must not hide it.
    assert.deepEqual(await page.run(readFocus, [FOCUSABLE, THEMES]), []);
  } finally {
    await page.close();
  }
});

// The offer's parts outside the pane's view, how far the pane is scrolled, and the history
// cells that cut their text.
function readOffer() {
  const pane = document.getElementById("locate-pane");
  const top = pane.getBoundingClientRect().top + pane.clientTop;
  return {
    outside: ["lq-symbol", "lq-countdown", "lq-avail", "lq-rate", "lq-total", "lq-accept", "lq-decline"].filter(
      (id) => {
        const box = document.getElementById(id).getBoundingClientRect();
        return box.top < top - 0.5 || box.bottom > top + pane.clientHeight + 0.5;
      },
    ),
    scrolled: pane.scrollTop,
    cut: [...document.querySelectorAll("#locate-body td")]
      .filter((cell) => cell.scrollWidth > cell.clientWidth)
      .map((cell) => cell.textContent),
  };
}

// Waits for the engine's next rendering step, in which resize observers report.
function renderingStep(page) {
  return page.run(
    () =>
      new Promise((resolve) => {
        const watch = new ResizeObserver(() => (watch.disconnect(), resolve(null)));
        watch.observe(document.body);
      }),
  );
}

const QUOTED = readFixture("short_locate_quoted.json");
const OFFER = { ...QUOTED, quote: { ...QUOTED.quote, expiresAt: "2026-03-02T14:40:00Z" } };

// A connected page of the given size with the order bar's quote shown (the pane at its
// shortest) and an earlier request in the locate history, whose pane is closed again.
async function openForOffer(width, height) {
  const page = await openPage();
  await page.page.setViewportSize({ width, height });
  await page.emit("connection-status", readFixture("connection_status_connected.json"));
  await page.emit("state-update", readFixture("state_update.json"));
  await page.emit("short-locate-destinations", ["NSDQ_SHORT_LOCATE"]);
  await page.dismissSplash();
  await page.run(() => {
    document.getElementById("ob-symbol").value = "AAPL";
    updateQuoteDisplay("AAPL");
  });
  const earlier = { ...QUOTED, id: "LOC-0", status: "DECLINED", createdAt: "2026-03-02T15:29:58Z" };
  await page.emit("short-locate-update", earlier);
  await page.run(() => toggleLocatePane());
  return page;
}

test("at every window size the whole offer shows in the pane, and no history cell is cut", async () => {
  // From the smallest window up, and the window resized while the offer is shown.
  const sizes = [
    [900, 500],
    [900, 620],
    [1000, 620],
    [1280, 620],
    [1280, 800],
  ];
  for (const [width, height] of sizes) {
    const page = await openForOffer(width, height);
    try {
      // The offer opens the pane again.
      await page.emit("short-locate-update", OFFER);
      await renderingStep(page);
      const what = `${width}x${height}`;
      const seen = await page.run(readOffer);
      assert.deepEqual([seen.outside, seen.cut], [[], []], what);
      // Where the pane has room for the form and the offer, it does not scroll.
      if (height === 800) assert.equal(seen.scrolled, 0, what);
      // Reopened, and in a window made smaller while the offer is shown.
      await page.run(() => (toggleLocatePane(), toggleLocatePane()));
      await renderingStep(page);
      assert.deepEqual((await page.run(readOffer)).outside, [], `${what}, reopened`);
      await page.page.setViewportSize({ width: 900, height: 500 });
      await renderingStep(page);
      assert.deepEqual((await page.run(readOffer)).outside, [], `${what}, then 900x500`);
    } finally {
      await page.close();
    }
  }
});

test("an offer scrolled into view never puts Accept or Decline where the pointer rests", async () => {
  // The pane too short for its form and the offer; the pointer on each of the form's controls
  // (Request Locate just clicked, above all), the pane open before the offer arrives.
  const controls = ["loc-symbol", "loc-qty", "loc-dest", "loc-submit"];
  for (const [width, height] of [
    [900, 500],
    [1280, 500],
    [900, 620],
  ]) {
    for (const control of controls) {
      const page = await openForOffer(width, height);
      try {
        await page.run(() => toggleLocatePane());
        const box = await page.page.locator("#" + control).boundingBox();
        const pointer = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
        await page.page.mouse.move(pointer.x, pointer.y);
        await page.emit("short-locate-update", OFFER);
        await renderingStep(page);
        const what = `${width}x${height}, pointer on ${control}`;
        const seen = await page.run(readOffer);
        assert.deepEqual(seen.outside, [], what);
        assert.ok(seen.scrolled > 0, `${what}: the pane scrolled`);
        const under = await page.run(({ x, y }) => document.elementFromPoint(x, y).closest(".lq-buttons") !== null, pointer);
        assert.equal(under, false, `${what}: Accept and Decline clear of the pointer`);
      } finally {
        await page.close();
      }
    }
  }
});

// Where each control of the order bar's centred row is, whether the row spills out of the
// bar or its status line cuts its text, the lines the text takes, the bar's height, where the
// two tables and their first buttons stand, and whether the status line lies over a control.
function readControlsRow() {
  const bar = document.getElementById("order-bar");
  const status = document.getElementById("ob-status");
  const barBox = bar.getBoundingClientRect();
  const controls = ["ob-buy", "ob-sell", "ob-type", "ob-qty", "ob-price", "ob-tif", "ob-send"];
  const boxes = controls.map((id) => {
    const box = document.getElementById(id).getBoundingClientRect();
    return `${id} ${box.left} ${box.top} ${box.width} ${box.height}`;
  });
  // The status line's height follows its text (none while empty); its place in the row does not.
  const last = status.getBoundingClientRect();
  boxes.push(`ob-status ${last.left} ${last.width}`);
  const first = document.getElementById("ob-buy").getBoundingClientRect();
  const padding = parseFloat(getComputedStyle(bar).paddingLeft);
  const range = document.createRange();
  range.selectNodeContents(status);
  const below = ["positions-section", "orders-section", "positions-table", "orders-table"].map((id) => {
    const box = document.getElementById(id).getBoundingClientRect();
    return `${id} ${box.left} ${box.top} ${box.width} ${box.height}`;
  });
  const overControl = controls.some((id) => {
    const box = document.getElementById(id).getBoundingClientRect();
    return box.right > last.left && box.left < last.right && box.bottom > last.top && box.top < last.bottom;
  });
  return {
    boxes,
    below,
    overControl,
    // The text's last line, in the bar's room below the controls, is on top there.
    onTop: document.elementFromPoint(last.left + 2, last.bottom - 2) === status,
    fits: first.left >= barBox.left + padding && last.right <= barBox.right - padding,
    inBar: last.bottom <= barBox.bottom,
    cut: status.scrollWidth > status.clientWidth || status.scrollHeight > status.clientHeight,
    lines: new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size,
    barHeight: barBox.height,
  };
}

test("the order bar's controls keep their places whatever the status line holds, down to the smallest window", async () => {
  const page = await openPage();
  try {
    await page.emit("connection-status", readFixture("connection_status_connected.json"));
    await page.emit("state-update", readFixture("state_update.json"));
    await page.dismissSplash();
    for (const width of [1000, 900]) {
      await page.page.setViewportSize({ width, height: 620 });
      const shown = [];
      const texts = [
        "",
        "Close error: SELL 100 AAPL working",
        "Cancel error: entered at TWS, use TWS",
        "Close error: Position changed, retry",
        "Error: Position changed, retry",
        "Close error: SELL 100000 BRK.B working, 100000 filled",
        "Error: Position for BRK.B has zero quantity",
        "BUY 6250 BRK.B sent, 3125 working, 3125 filled",
        'Error: HTTP error: Order rejected: HTTP 400 {"errorCode":"30002","description":"Order quantity exceeds the maximum allowed"}',
        "Cancel error: Failed to cancel order: 10148: OrderId 1042 that needs to be cancelled cannot be cancelled, state: PendingCancel. " +
          "Cancel error: Failed to cancel order: 10148: OrderId 1042 that needs to be cancelled cannot be cancelled. " +
          "Cancel error: Failed to cancel order: 10148: OrderId 1042 that needs to be cancelled cannot be cancelled.",
      ];
      for (const text of texts) {
        await page.run((statusText) => setOrderStatus(statusText), text);
        shown.push(await page.run(readControlsRow));
      }
      const [empty, refusal, ...others] = shown;
      assert.ok(empty.fits, `${width} px`);
      // Every text keeps to the bar, never over a control: the controls, the bar and both
      // tables stay where they are. Each reads whole, a longer one on more lines, except a
      // reason longer than the bar has room for, which is cut and scrolls within the line.
      shown.forEach((row, index) => {
        const what = `${width} px: ${texts[index]}`;
        assert.deepEqual(row.boxes, empty.boxes, what);
        assert.deepEqual(row.below, empty.below, what);
        assert.equal(row.barHeight, empty.barHeight, what);
        assert.equal(row.cut, index === texts.length - 1, what);
        assert.equal(row.inBar, true, what);
        assert.equal(row.overControl, false, what);
        if (index > 0) assert.equal(row.onTop, true, what);
      });
      assert.deepEqual(
        await page.run(() => {
          const status = document.getElementById("ob-status");
          return [status.textContent, status.title, getComputedStyle(status).overflowY];
        }),
        [texts.at(-1), "", "auto"],
        `${width} px`,
      );
      assert.deepEqual(
        [refusal, ...others].map((row) => Math.min(row.lines, 2)),
        [1, 1, 1, 1, 2, 2, 2, 2, 2],
        `${width} px`,
      );
    }
  } finally {
    await page.close();
  }
});

// The header's status text: whether it reads whole (inside the window, every line on top of
// what lies below it), the lines it takes, and where the toolbar and the regions below it stand.
function readHeaderStatus() {
  const status = document.getElementById("status-text");
  const range = document.createRange();
  range.selectNodeContents(status);
  const rects = [...range.getClientRects()];
  const box = (id) => {
    const shown = document.getElementById(id).getBoundingClientRect();
    return `${id} ${shown.left} ${shown.top} ${shown.width} ${shown.height}`;
  };
  return {
    whole:
      rects.every((rect) => rect.left >= 0 && rect.right <= innerWidth && rect.bottom <= innerHeight) &&
      rects.every((rect) => status.contains(document.elementFromPoint(rect.left + 1, rect.top + rect.height / 2))) &&
      status.scrollWidth <= status.clientWidth,
    lines: new Set(rects.map((rect) => Math.round(rect.top))).size,
    layout: ["toolbar", "connect-btn", "status-dot", "metrics-bar", "order-bar", "positions-section", "orders-section"].map(box),
  };
}

test("the header's connection error reads whole over the page below, which stays where it is", async () => {
  const page = await openPage();
  try {
    await page.emit("connection-status", readFixture("connection_status_connected.json"));
    await page.emit("state-update", readFixture("state_update.json"));
    await page.dismissSplash();
    const texts = [
      "Error: live account guard: account U1234567 is not a paper account (paperMoney=false). " +
        "Set allow_live = true to trade on live accounts.",
      "Error: config error: Failed to connect to TWS/Gateway at 127.0.0.1:38417 (client_id=2001): " +
        "Connection refused (os error 111) \u2014 is TWS/Gateway running and accepting API connections?",
    ];
    for (const width of [1280, 1000, 900]) {
      await page.page.setViewportSize({ width, height: 620 });
      await page.run(() => setStatus("dxTrade"));
      const short = await page.run(readHeaderStatus);
      assert.deepEqual([short.whole, short.lines], [true, 1], `${width} px`);
      for (const text of texts) {
        await page.run((statusText) => setStatus(statusText), text);
        const long = await page.run(readHeaderStatus);
        const what = `${width} px: ${text}`;
        assert.equal(long.whole, true, what);
        assert.ok(long.lines > 1, what);
        assert.deepEqual(long.layout, short.layout, what);
      }
    }
  } finally {
    await page.close();
  }
});

// Rows of the locate history inside both the pane's and the history's visible boxes, with the
// pane scrolled to its end; the history's own scroll stays at its top.
function readHistoryView() {
  const pane = document.getElementById("locate-pane");
  const history = document.getElementById("locate-history");
  pane.scrollTop = pane.scrollHeight;
  const shown = (element) => {
    const top = element.getBoundingClientRect().top + element.clientTop;
    return { top, bottom: top + element.clientHeight };
  };
  const [inPane, inHistory] = [shown(pane), shown(history)];
  const rows = [...document.querySelectorAll("#locate-body tr")].map((row) => row.getBoundingClientRect());
  return {
    rows: rows.length,
    visibleRows: rows.filter(
      (row) => row.top >= Math.max(inPane.top, inHistory.top) && row.bottom <= Math.min(inPane.bottom, inHistory.bottom) + 0.5,
    ).length,
    pageScrolls: document.documentElement.scrollHeight > innerHeight,
    paneScrolls: pane.scrollHeight > pane.clientHeight,
    historyGap: Math.round(inPane.bottom - history.getBoundingClientRect().bottom),
  };
}

test("at the window's default size with the order bar and an offer, the pane scrolls to show three history rows", async () => {
  const page = await openPage();
  try {
    await page.emit("connection-status", readFixture("connection_status_connected.json"));
    await page.emit("state-update", readFixture("state_update.json"));
    await page.emit("short-locate-destinations", ["NSDQ_SHORT_LOCATE"]);
    const quoted = readFixture("short_locate_quoted.json");
    for (let i = 0; i < 9; i++) {
      await page.emit("short-locate-update", { ...quoted, id: `LOC-OLD-${i}`, status: "DECLINED" });
    }
    await page.emit("short-locate-update", quoted);
    assert.deepEqual(
      await page.run(() => ["order-bar", "locate-pane", "locate-quote"].map((id) => getComputedStyle(document.getElementById(id)).display)),
      ["flex", "flex", "block"],
    );
    const crowded = await page.run(readHistoryView);
    assert.equal(crowded.rows, 10);
    assert.ok(crowded.visibleRows >= 3, `${crowded.visibleRows} history rows can be seen`);
    assert.deepEqual([crowded.paneScrolls, crowded.pageScrolls], [true, false]);
    // The table's sizes hold here too; its colours follow state (the open pane's toggle is accented).
    const sizesOnly = SIZES.map(([selector, expected]) => [
      selector,
      Object.fromEntries(Object.entries(expected).filter(([, value]) => !value.startsWith("var("))),
    ]);
    assert.deepEqual(await page.run(readStyles, [sizesOnly, ["default"]]), []);

    // Where the pane has room, the history still takes the rest of it.
    await page.page.setViewportSize({ width: 1000, height: 1000 });
    const roomy = await page.run(readHistoryView);
    assert.deepEqual(roomy, { rows: 10, visibleRows: 10, pageScrolls: false, paneScrolls: false, historyGap: 0 });
  } finally {
    await page.close();
  }
});
