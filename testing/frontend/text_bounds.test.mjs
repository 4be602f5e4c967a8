// What the page shows keeps to its room: a status text never lies over a control at any
// width the window allows, a server's long reason is shown bounded with the whole of it kept
// in the line, which scrolls through it and shows no tooltip, while the program's own texts
// read whole, and the footer stays one row whatever its stamp says, so nothing moves under
// the pointer.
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
// A locate's accept or decline that the server refused with the page as its reason.
const answerRefused = (word) => `HTTP error: Short locate ${word} rejected: ${MAINTENANCE_PAGE}`;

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
// its text and scrolls (the engine shows the scroll bar of a line that does), how far it is
// scrolled, and the places of the tables, their buttons, the locate pane, its form and the
// offer's buttons.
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
    scrolls: getComputedStyle(line).overflowY === "auto",
    scrolled: line.scrollTop,
    atEnd: line.scrollHeight - line.clientHeight - line.scrollTop < 1,
    tables: [...document.querySelectorAll(".table-section, table, #positions-body button, #orders-body button")].map(place),
    offer: ["locate-pane", "locate-form", "lq-accept", "lq-decline"].map((elementId) => {
      const element = document.getElementById(elementId);
      return element.checkVisibility() ? place(element) : elementId + " hidden";
    }),
  };
}

// Turns the wheel down over the line until it shows the end of its text (a hang guard of 100
// turns), then three turns more.
async function wheelToEnd(page, id) {
  const box = await page.page.locator("#" + id).boundingBox();
  await page.page.mouse.move(box.x + box.width / 2, box.y + Math.min(box.height / 2, 8));
  for (let turn = 0; turn < 100 && !(await page.run(readStatusLine, id)).atEnd; turn++) {
    await page.page.mouse.wheel(0, 100);
    await page.idle();
  }
  for (let turn = 0; turn < 3; turn++) await page.page.mouse.wheel(0, 100);
  await page.idle();
  await page.page.mouse.move(0, 0);
}

// A cut text as shown and then read to its end by the wheel: its whole kept in the line, no
// tooltip, and nothing else moved or hidden.
async function assertReadByWheel(page, line, text, before, controls, what) {
  const shown = await page.run(readStatusLine, line);
  assert.equal(shown.text, text, what);
  assert.equal(shown.title, "", `${what}: no tooltip`);
  assert.deepEqual([shown.cut, shown.scrolls, shown.scrolled], [true, true, 0], `${what}: scrolls, from its start`);
  assert.deepEqual([shown.tables, shown.offer], [before.tables, before.offer], `${what}: nothing moves`);
  await assertHidesNoControl(page, controls, shown, what);
  await wheelToEnd(page, line);
  const read = await page.run(readStatusLine, line);
  assert.equal(read.atEnd, true, `${what}: the wheel reads its end`);
  assert.deepEqual(
    [read.box, read.tables, read.offer],
    [shown.box, before.tables, before.offer],
    `${what}: the wheel moves nothing else`,
  );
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

test("a server's error page as a close's or a switch's reason hides no control, its whole read by the wheel", async () => {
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
          await assertReadByWheel(page, line, text, before, controls, what);
          // The next text shows from its start, though the line was read to its end.
          await page.run(([id, again]) => (id === "ob-status" ? setOrderStatus : setStatus)(again), [line, text]);
          assert.equal((await page.run(readStatusLine, line)).scrolled, 0, `${what}: shown again`);
        }
      }
    }
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});

// Accept and Decline inside the locate pane's view.
function offerInView() {
  const pane = document.getElementById("locate-pane");
  const top = pane.getBoundingClientRect().top + pane.clientTop;
  return ["lq-accept", "lq-decline"].every((id) => {
    const box = document.getElementById(id).getBoundingClientRect();
    return box.top >= top - 0.5 && box.bottom <= top + pane.clientHeight + 0.5 && box.bottom <= innerHeight;
  });
}

test("a server's error page as a locate answer's reason moves neither Accept, Decline nor the form", async () => {
  const page = await openConnected({
    replies: {
      accept_short_locate: { error: answerRefused("accept") },
      decline_short_locate: { error: answerRefused("decline") },
    },
  });
  try {
    // The offer opens the pane; its countdown is far from lapsing.
    const quoted = readFixture("short_locate_quoted.json");
    const quote = { ...quoted.quote, expiresAt: "2026-03-02T14:40:00Z" };
    await page.emit("short-locate-update", { ...quoted, quote });
    for (const width of WIDTHS) {
      await page.page.setViewportSize({ width, height: 620 });
      for (const [button, word] of [
        ["lq-accept", "Accept"],
        ["lq-decline", "Decline"],
      ]) {
        const what = `${width} px: ${word}`;
        await page.run(() => setLocateStatus(""));
        const [controls, before] = [await page.run(reachableControls), await page.run(readStatusLine, "loc-status")];
        assert.equal(await page.run(offerInView), true, what);
        await page.page.click("#" + button);
        await page.idle();
        const text = `${word} error: ${answerRefused(word.toLowerCase())}`;
        await assertReadByWheel(page, "loc-status", text, before, controls, what);
        assert.equal(await page.run(offerInView), true, `${what}: Accept and Decline in view`);
      }
    }
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});

// The program's own longest texts in the look they show in: a close's and an order's
// results, a refused switch and a locate's answers while connected, beside an account
// description of 64 characters, and a refused connect once the connection is gone, with a
// host name of 64 characters and the widest client id.
const GUARD = "live account guard: account U1234567 is not a paper account (paperMoney=Some(false)). " +
  "Set allow_live = true to trade on live accounts.";
const TWS_REFUSED = (reason) =>
  "Error: Connection failed: config error: Failed to connect to TWS/Gateway at " +
  "gw07.trading-floor-3.eu-central-1.internal.brokerage-example.com:4002 (client_id=-2147483648): " +
  reason;
const RETRY_HINT =
  " \u2014 TWS/Gateway may have rejected the connection (duplicate client_id, or handshake failed). " +
  "Check that TWS is running and API connections are enabled.";
const OWN_TEXTS = {
  connected: [
    ["ob-status", "Close error: SELL 100000 BRK.B working, 100000 filled"],
    ["ob-status", "BUY 6250 BRK.B sent, 3125 working, 3125 filled"],
    ["status-text", "Switch failed: " + GUARD],
    ["status-text", "Error: Connection failed: " + GUARD],
    ["status-text", "Switch failed: Blocked: L2002 is a live account (enable Allow Live Accounts in config)"],
  ],
  pane: [
    ["loc-status", "Decline error: HTTP error: Short locate decline failed: HTTP 503"],
    ["loc-status", "Accept error: HTTP error: Short locate not supported"],
    ["loc-status", "Locate requested for BRK.B"],
  ],
  disconnected: [
    ["status-text", "Error: Connection failed: " + GUARD],
    ["status-text", TWS_REFUSED("failed to fill whole buffer (TWS closed the connection)" + RETRY_HINT)],
    [
      "status-text",
      TWS_REFUSED(
        "failed to fill whole buffer (TWS closed the connection after TWS error 326: Unable to connect as the " +
          "client id is already in use. Retry with a unique client id.)" +
          RETRY_HINT,
      ),
    ],
    ["status-text", TWS_REFUSED("connection reset (os error 104)" + RETRY_HINT)],
    [
      "status-text",
      TWS_REFUSED("Connection refused (os error 111) \u2014 is TWS/Gateway running and accepting API connections?"),
    ],
  ],
};

// The sample account, described in 64 characters.
function stateWithLongDescription() {
  const { state } = stateWithWorkingOrder();
  const account = {
    ...state.current_account,
    accountCode: "ACCT-123456789",
    tradeAssetTypes: ["STOCK", "ETF", "OPTION", "FUTURE", "FOREX", "CFD"],
  };
  state.current_account = account;
  state.accounts = [account, ...state.accounts.slice(1)];
  return { state };
}

const SHOW = { "ob-status": "setOrderStatus", "status-text": "setStatus", "loc-status": "setLocateStatus" };

test("the program's own longest texts read whole and hide no control", async () => {
  const page = await openConnected();
  try {
    await page.emit("state-update", stateWithLongDescription());
    assert.equal((await page.text("account-desc")).length, 64);
    for (const look of ["connected", "pane", "disconnected"]) {
      if (look === "pane") await page.run(() => toggleLocatePane());
      if (look === "disconnected") await page.emit("connection-status", readFixture("connection_status_disconnected.json"));
      for (const width of WIDTHS) {
        await page.page.setViewportSize({ width, height: 620 });
        const texts = look === "disconnected" ? OWN_TEXTS.disconnected : [...OWN_TEXTS.connected, ...OWN_TEXTS.pane];
        for (const [line, text] of texts) {
          if (line === "loc-status" && look !== "pane") continue;
          const what = `${width} px, ${look}: ${text}`;
          await page.run(() => (setOrderStatus(""), setStatus("dxTrade"), setLocateStatus("")));
          const [controls, before] = [await page.run(reachableControls), await page.run(readStatusLine, line)];
          await page.run(([show, shownText]) => window[show](shownText), [SHOW[line], text]);
          const shown = await page.run(readStatusLine, line);
          assert.equal(shown.cut, false, `${what}: reads whole`);
          assert.deepEqual([shown.tables, shown.offer], [before.tables, before.offer], `${what}: nothing moves`);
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
