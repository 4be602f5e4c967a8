// What the page shows keeps to its room: a status text never lies over a control at any
// width the window allows, a server's long reason is shown bounded with the whole of it in
// the line's title while the program's own texts read whole, and the footer stays one row
// whatever its stamp says, so nothing moves under the pointer.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { openPage, readFixture } from "./page_harness.mjs";

const WIDTHS = [900, 1000, 1280];
const STATE_UPDATE = readFixture("state_update.json");
// A proxy's maintenance page, answered with HTTP 503 instead of the broker's reply.
const MAINTENANCE_PAGE = readFileSync(new URL("fixtures/maintenance_page_503.html", import.meta.url), "utf8");
// As the native commands word a dxTrade refusal: the order's with the body as it came, the
// account switch's with its control characters escaped.
const CLOSE_REFUSED = "HTTP error: Order rejected: HTTP 503 " + MAINTENANCE_PAGE;
const SWITCH_REFUSED = "HTTP error: switch_account HTTP 503 " + MAINTENANCE_PAGE.replaceAll("\n", "\\n");

// The sample account with a working order too, so the orders table has a Cancel.
function stateWithWorkingOrder() {
  const state = structuredClone(STATE_UPDATE.state);
  const [filled] = state.orders;
  state.orders.push({
    ...filled,
    orderId: "7002",
    orderChainId: "7002",
    clientOrderId: "kst-2",
    status: "WORKING",
    finalStatus: false,
    filledQuantity: 0,
    remainingQuantity: 100,
    legs: [{ ...filled.legs[0], filledQuantity: 0, remainingQuantity: 100 }],
  });
  return { state };
}

// Which controls a text hides, as the window probes tell it: the controls read in the page,
// compared here.
const { reachableControls, hiddenControls } = new Function(
  readFileSync(new URL("../../gui/tests/page_window/reachable_controls.js", import.meta.url), "utf8") +
    "\nreturn { reachableControls, hiddenControls };",
)();

// A status line as shown: the box its lines take, its text and title, whether the line cuts
// its text, and the places of the tables and their buttons.
function readStatusLine(id) {
  const line = document.getElementById(id);
  const box = line.getBoundingClientRect();
  const place = (element) => {
    const shown = element.getBoundingClientRect();
    return `${shown.left} ${shown.top} ${shown.width} ${shown.height}`;
  };
  return {
    box: [box.left, box.top, box.right, box.bottom],
    text: line.textContent,
    title: line.title,
    cut: line.scrollHeight > line.clientHeight + 0.5,
    tables: [...document.querySelectorAll(".table-section, table, #positions-body button, #orders-body button")].map(place),
  };
}

// The text in `line` lies over no control that the pointer reached before it showed, and
// every point of those that took a click still does.
async function assertHidesNoControl(page, before, shown, what) {
  const after = await page.run(reachableControls);
  assert.deepEqual(hiddenControls(before, after, shown.box), { over: [], lostClicks: [] }, what);
}

async function openConnected(options) {
  const page = await openPage(options);
  await page.emit("connection-status", readFixture("connection_status_connected.json"));
  await page.emit("state-update", stateWithWorkingOrder());
  await page.emit("short-locate-destinations", ["LOCATE_A_SHORT_LOCATE"]);
  await page.dismissSplash();
  return page;
}

test("a server's error page as a close's or an account switch's reason hides no control, its whole text in the title", async () => {
  const page = await openConnected({
    replies: { close_symbol_position: { error: CLOSE_REFUSED }, switch_account: { error: SWITCH_REFUSED } },
  });
  try {
    const refusals = [
      // The first position's Close, clicked as a trader does.
      ["ob-status", "Close error: " + CLOSE_REFUSED, () => page.page.click("#positions-body button.btn-close")],
      // The other account picked in the header's list.
      ["status-text", "Switch failed: " + SWITCH_REFUSED, () => page.page.selectOption("#account-select", "L2002")],
    ];
    for (const paneOpen of [false, true]) {
      if (paneOpen) await page.run(() => toggleLocatePane());
      for (const width of WIDTHS) {
        await page.page.setViewportSize({ width, height: 620 });
        for (const [line, text, refuse] of refusals) {
          const what = `${width} px${paneOpen ? " with the locate pane" : ""}: ${line}`;
          await page.run(() => {
            setOrderStatus("");
            setStatus("dxTrade");
            document.getElementById("account-select").value = "D1001";
          });
          const [controls, before] = [await page.run(reachableControls), await page.run(readStatusLine, line)];
          await refuse();
          await page.idle();
          const shown = await page.run(readStatusLine, line);
          assert.equal(shown.text, text, what);
          assert.equal(shown.title, text, what);
          assert.equal(shown.cut, true, `${what}: shown bounded`);
          assert.deepEqual(shown.tables, before.tables, `${what}: the tables stay`);
          await assertHidesNoControl(page, controls, shown, what);
        }
      }
    }
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});

// The program's own longest texts in the look they show in: a close's and an order's results
// and a refused switch while connected, a refused connect once the connection is gone.
const OWN_TEXTS = {
  connected: [
    ["ob-status", "Close error: SELL 100000 BRK.B working, 100000 filled"],
    ["ob-status", "BUY 6250 BRK.B sent, 3125 working, 3125 filled"],
    [
      "status-text",
      "Switch failed: live account guard: account U1234567 is not a paper account (paperMoney=false). " +
        "Set allow_live = true to trade on live accounts.",
    ],
  ],
  disconnected: [
    [
      "status-text",
      "Error: live account guard: account U1234567 is not a paper account (paperMoney=false). " +
        "Set allow_live = true to trade on live accounts.",
    ],
    [
      "status-text",
      "Error: config error: Failed to connect to TWS/Gateway at 127.0.0.1:38417 (client_id=2001): " +
        "Connection reset by peer (os error 104) \u2014 TWS/Gateway may have rejected the connection (duplicate " +
        "client_id, or handshake failed). Check that TWS is running and API connections are enabled.",
    ],
  ],
};

test("the program's own longest texts read whole and hide no control", async () => {
  const page = await openConnected();
  try {
    for (const look of ["connected", "pane", "disconnected"]) {
      if (look === "pane") await page.run(() => toggleLocatePane());
      if (look === "disconnected") await page.emit("connection-status", readFixture("connection_status_disconnected.json"));
      for (const width of WIDTHS) {
        await page.page.setViewportSize({ width, height: 620 });
        for (const [line, text] of OWN_TEXTS[look === "pane" ? "connected" : look]) {
          const what = `${width} px, ${look}: ${text}`;
          await page.run(() => (setOrderStatus(""), setStatus("dxTrade")));
          const [controls, before] = [await page.run(reachableControls), await page.run(readStatusLine, line)];
          await page.run(([id, shownText]) => (id === "ob-status" ? setOrderStatus : setStatus)(shownText), [line, text]);
          const shown = await page.run(readStatusLine, line);
          assert.equal(shown.cut, false, `${what}: reads whole`);
          assert.deepEqual(shown.tables, before.tables, `${what}: the tables stay`);
          await assertHidesNoControl(page, controls, shown, what);
        }
      }
    }
  } finally {
    await page.close();
  }
});

// The footer's height and the places of the tables and their buttons.
function readFooter() {
  const place = (element) => {
    const shown = element.getBoundingClientRect();
    return `${shown.left} ${shown.top} ${shown.width} ${shown.height}`;
  };
  const hint = document.getElementById("hotkeys");
  return {
    stamp: document.getElementById("last-update").textContent,
    footer: document.getElementById("footer").getBoundingClientRect().height,
    hintLines: hint.getClientRects().length === 1 && hint.getBoundingClientRect().height < 20,
    hintWhole: hint.scrollWidth <= hint.clientWidth,
    tables: [...document.querySelectorAll(".table-section, table, #positions-body button, #orders-body button")].map(place),
  };
}

test("the footer stays one row from its first \"--\" to the longest stamp, so the tables never move", async () => {
  // 10:59:58 PM in New York: the first stamp is as long as a time of day gets.
  const page = await openPage({ time: new Date("2026-03-03T03:59:58Z") });
  try {
    await page.emit("connection-status", readFixture("connection_status_connected.json"));
    await page.dismissSplash();
    for (const width of WIDTHS) {
      await page.run(() => (document.getElementById("last-update").textContent = "--"));
      await page.page.setViewportSize({ width, height: 620 });
      await page.emit("state-update", stateWithWorkingOrder());
      const before = await page.run(readFooter);
      await page.page.clock.runFor(1000);
      const after = await page.run(readFooter);
      const what = `${width} px`;
      assert.equal(before.stamp, "--", what);
      assert.match(after.stamp, /^Updated: 1\d:\d\d:\d\d\sPM$/, what);
      assert.deepEqual(after, { ...before, stamp: after.stamp, hintWhole: after.hintWhole }, what);
      assert.equal(after.hintLines, true, what);
      // The key hint gives way only where the window is too narrow for it beside the stamp.
      if (width >= 1000) assert.equal(after.hintWhole, true, what);
    }
  } finally {
    await page.close();
  }
});
