// The orders table across states: rows of orders that did not change stay the elements they
// were, new and changed orders go in at their places, the keyboard focus stays on its row,
// and the table after any sequence of states is the one a fresh page draws from the
// session's orders in one state.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage, readFixture } from "./page_harness.mjs";

const CONNECTED = readFixture("connection_status_connected.json");
const DISCONNECTED = readFixture("connection_status_disconnected.json");

const twoDigits = (value) => String(value).padStart(2, "0");
const at = (seconds) => `2026-03-02T14:${twoDigits(Math.floor(seconds / 60))}:${twoDigits(seconds % 60)}Z`;

// A working order of AAPL placed at `seconds`; the Type column carries its id, so each row
// can be told by it.
const order = (id, seconds, more = {}) => ({
  orderId: id,
  orderChainId: id,
  instrument: "AAPL",
  side: "BUY",
  type: id,
  status: "WORKING",
  quantity: 100,
  limitPrice: 10,
  transactionTime: at(seconds),
  ...more,
});

const filled = (id, seconds, positionEffect, side, quantity, price, more = {}) =>
  order(id, seconds, {
    side,
    status: "FILLED",
    quantity,
    averagePrice: price,
    filledQuantity: quantity,
    legs: [{ positionEffect }],
    ...more,
  });

// Marks every row now in the orders table.
function markRows(page) {
  return page.run(() => {
    window.markedRows = new Set(document.getElementById("orders-body").rows);
  });
}

// Each row's order (its Type cell), with "=" when it is a row marked before, "+" when new.
function rowsSinceMark(page) {
  return page.run(() =>
    [...document.getElementById("orders-body").rows].map(
      (row) => (window.markedRows.has(row) ? "=" : "+") + row.cells[2].textContent,
    ),
  );
}

async function connectedPage() {
  const page = await openPage();
  await page.emit("connection-status", CONNECTED);
  await page.dismissSplash();
  return page;
}

const showOrders = (page, orders) => page.emit("state-update", { state: { orders } });

test("orders that did not change keep their row elements; new and changed ones go in at their places", async () => {
  const page = await connectedPage();
  try {
    const a = order("A", 10);
    const b = order("B", 20);
    const c = order("C", 30);
    await showOrders(page, [a, b, c]);
    const steps = [
      ["a dxTrade list with a new order between two others", { orders: [a, b, c, order("D", 25)] }, "=C +D =B =A"],
      ["a new order with the time of another goes after it", { orders: [order("E", 20)] }, "=C =D =B +E =A"],
      [
        "an order filled later moves to the top",
        { orders: [a, { ...b, status: "FILLED", transactionTime: at(40) }] },
        "+B =C =D =E =A",
      ],
      [
        "an IBKR report of one order changed where it stands",
        { orders: [{ ...c, status: "PENDING_CANCEL" }] },
        "=B +C =D =E =A",
      ],
      ["an order without a time: last", { orders: [order("F", 0, { transactionTime: null })] }, "=B =C =D =E =A +F"],
      ["a list without some orders leaves their rows", { orders: [a] }, "=B =C =D =E =A =F"],
      ["a state of quotes alone", { prices: { AAPL: { symbol: "AAPL", bid: 1, ask: 2 } } }, "=B =C =D =E =A =F"],
    ];
    for (const [name, state, rows] of steps) {
      await markRows(page);
      await page.emit("state-update", { state });
      assert.equal((await rowsSinceMark(page)).join(" "), rows, name);
      assert.equal(await page.text("ord-count"), String(rows.split(" ").length), name);
    }
    // A final order is dimmed and loses its Cancel, as before.
    const cRow = () =>
      page.run(() => {
        const row = [...document.getElementById("orders-body").rows].find((each) => each.cells[2].textContent === "C");
        return [row.style.opacity, row.cells[7].textContent, row.cells[9].textContent];
      });
    assert.deepEqual(await cRow(), ["", "PENDING_CANCEL", "Cancel"]);
    await showOrders(page, [{ ...c, status: "CANCELLED" }]);
    assert.deepEqual(await cRow(), ["0.5", "CANCELLED", ""]);
  } finally {
    await page.close();
  }
});

test("an order whose P&L changes with another's report is redrawn; the rest stay", async () => {
  const page = await connectedPage();
  try {
    // The opening order is still working with a partial fill, so the close matches nothing.
    const opening = filled("O", 5, "OPENING", "BUY", 40, 10, { status: "WORKING" });
    const closing = filled("X", 6, "CLOSING", "SELL", 40, 11);
    const other = filled("Y", 7, "OPENING", "BUY", 10, 20, { instrument: "MSFT" });
    await showOrders(page, [opening, closing, other]);
    await markRows(page);
    const pnl = () =>
      page.run(() => [...document.getElementById("orders-body").rows].map((row) => row.cells[6].textContent));
    assert.deepEqual(await pnl(), ["--", "--", "--"]);
    // Cancelled after the partial fill: its 40 shares form a tranche for the close.
    await showOrders(page, [{ ...opening, status: "CANCELLED" }, closing, other]);
    assert.deepEqual(await rowsSinceMark(page), ["=Y", "+X", "+O"]);
    assert.deepEqual(await pnl(), ["--", "+40.00", "--"]);
  } finally {
    await page.close();
  }
});

test("the focus stays on its row's button while other rows come and go, and follows a redrawn row", async () => {
  // What the state does; the button focused before; the one focused after, its row's index
  // (the header is row 0) and whether it is the same element.
  const cases = [
    ["a new order goes in above the focused row", { orders: [order("D", 40)] }, "B", ["B", 3, true]],
    ["another order changes", { orders: [order("C", 30, { limitPrice: 11 })] }, "B", ["B", 2, true]],
    ["the focused order moves to the top", { orders: [order("A", 50, { status: "PARTIAL" })] }, "A", ["A", 1, false]],
    ["the focused order is final: no Cancel", { orders: [order("A", 10, { status: "FILLED" })] }, "A", null],
  ];
  for (const [name, state, focus, focusedAfter] of cases) {
    const page = await connectedPage();
    try {
      await showOrders(page, [order("A", 10), order("B", 20), order("C", 30)]);
      await page.page.focus(`#orders-body button.btn-cancel[data-row="${focus}"]`);
      await page.run(() => (window.focusedBefore = document.activeElement));
      await page.emit("state-update", { state });
      const after = await page.run(() => {
        const element = document.activeElement;
        if (element.tagName !== "BUTTON") return null;
        return [element.dataset.row, element.closest("tr").rowIndex, element === window.focusedBefore];
      });
      assert.deepEqual(after, focusedAfter, name);
      if (focusedAfter !== null) {
        await page.page.keyboard.press("Enter");
        assert.deepEqual((await page.calls()).at(-1), ["cancel_order", { orderChainId: focusedAfter[0] }], name);
      }
    } finally {
      await page.close();
    }
  }
});

// ---------------------------------------------------------------- equal to a fresh draw

// The orders table as the trader sees it.
function ordersTable(page) {
  return page.run(() => ({
    count: document.getElementById("ord-count").textContent,
    empty: document.getElementById("orders-empty").style.display,
    rows: document.getElementById("orders-body").innerHTML,
  }));
}

// The table a fresh start from the session's orders draws: `reference` gets them in one
// state, in their first-insertion order.
async function freshTable(page, reference) {
  const orders = await page.run(() => [...sessionOrders.values()]);
  await reference.run(() => sessionOrders.clear());
  await showOrders(reference, orders);
  return ordersTable(reference);
}

// Runs the steps on `page`: a state, or a change of connection or account as the trader
// makes it. After each state the table must be the one drawn afresh.
async function checkSteps(page, reference, name, steps) {
  for (const [index, step] of steps.entries()) {
    if (step === "disconnected") await page.emit("connection-status", DISCONNECTED);
    else if (step === "connected") await page.emit("connection-status", CONNECTED);
    else if (step === "account switch") await page.run(() => sessionOrders.clear());
    else {
      await page.emit("state-update", { state: step });
      assert.deepEqual(await ordersTable(page), await freshTable(page, reference), `${name}, step ${index}`);
    }
  }
}

// A small generator of numbers from a seed, so a failing sequence can be run again.
function numbers(seed) {
  let state = seed >>> 0;
  return (below) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % below;
  };
}

// A session of `count` reports of two symbols: new orders (some at equal times, some without
// a time or a chain id), fills and cancels that move an order to a later time, partial fills
// and corrections that keep it in place. Each report is the whole list of the orders still
// listed (dxTrade) or the one order reported (IBKR).
function randomSession(seed, count, wholeLists) {
  const pick = numbers(seed);
  const orders = new Map();
  const states = [];
  let clock = 100;
  for (let i = 0; i < count; i++) {
    const known = [...orders.values()];
    const working = known.filter((o) => o.status === "WORKING");
    let report;
    if (working.length === 0 || pick(3) === 0) {
      const id = "N" + i;
      const effect = pick(2) === 0 ? "OPENING" : "CLOSING";
      clock += pick(3);
      report = {
        orderId: id,
        orderChainId: pick(8) === 0 ? null : id,
        instrument: pick(2) === 0 ? "AAPL" : "MSFT",
        side: pick(2) === 0 ? "BUY" : "SELL",
        type: id,
        status: "WORKING",
        quantity: 10 * (1 + pick(5)),
        limitPrice: 10 + pick(20) / 4,
        legs: [{ positionEffect: effect }],
        transactionTime: pick(10) === 0 ? null : at(clock),
      };
    } else {
      const target = working[pick(working.length)];
      const fill = 10 + pick(20) / 4;
      const part = Math.min(target.quantity, 5 * (1 + pick(4)));
      const choice = pick(4);
      clock += 1;
      const later = { averagePrice: fill, transactionTime: at(clock) };
      if (choice === 0) report = { ...target, ...later, status: "FILLED", filledQuantity: target.quantity };
      else if (choice === 1) report = { ...target, ...later, status: "CANCELLED", filledQuantity: part };
      else if (choice === 2) report = { ...target, averagePrice: fill, filledQuantity: part };
      else report = { ...target, limitPrice: target.limitPrice + 0.25 };
    }
    orders.set(report.orderId, report);
    // A dxTrade list drops some final orders; an IBKR state holds the one report.
    if (wholeLists) {
      states.push({ orders: [...orders.values()].filter((o) => o.status === "WORKING" || pick(3) !== 0) });
    } else {
      states.push({ orders: [report] });
    }
  }
  return states;
}

test("after any sequence of states the orders table is the one drawn afresh from the session's orders", async () => {
  const o1 = filled("o1", 10, "OPENING", "BUY", 100, 10);
  const o2 = filled("o2", 12, "OPENING", "BUY", 100, 11);
  const c1 = filled("c1", 14, "CLOSING", "SELL", 150, 12);
  const partial = filled("p1", 11, "OPENING", "BUY", 40, 9, { status: "WORKING" });
  const quote = { prices: { AAPL: { symbol: "AAPL", bid: 1, ask: 2 } } };
  const sequences = [
    [
      "dxTrade lists growing at the top",
      [{ orders: [o1] }, { orders: [o1, o2] }, { orders: [o1, o2, c1] }, { orders: [o1, o2, c1, order("w", 20)] }],
    ],
    [
      "an opening order becoming final after the close it tranches for",
      [{ orders: [partial, c1, o2] }, quote, { orders: [{ ...partial, status: "CANCELLED" }, c1, o2] }],
    ],
    [
      "IBKR reports of one order each, equal and missing times, quotes between",
      [
        { orders: [order("i1", 30)] },
        { orders: [order("i2", 30)] },
        quote,
        { orders: [order("i3", 0, { transactionTime: "" })] },
        { orders: [order("i1", 31, { status: "FILLED" })] },
        { orders: [order("i4", 30, { orderChainId: null })] },
        { orders: [order("i2", 30, { issueTime: at(5), transactionTime: null })] },
      ],
    ],
    [
      "a disconnect, a connect and an account switch",
      [
        { orders: [o1, o2] },
        "disconnected",
        "connected",
        quote,
        { orders: [c1] },
        "account switch",
        { orders: [order("x1", 40)] },
        { orders: [order("x2", 35)] },
      ],
    ],
    ["random dxTrade lists", randomSession(61, 60, true)],
    ["random IBKR reports", randomSession(43, 80, false)],
  ];
  const reference = await openPage();
  try {
    for (const [name, steps] of sequences) {
      const page = await connectedPage();
      try {
        await checkSteps(page, reference, name, steps);
      } finally {
        await page.close();
      }
    }
  } finally {
    await reference.close();
  }
});

// ---------------------------------------------------------------- ties as every state gives them

test("a state that took others' places, listed in the order the keys were first seen, gives the rows of every state", async () => {
  // Orders of equal times, or none (IBKR): their rows stand in the order the page first saw
  // their keys. The native side lists a state that took others' places in that order.
  const sessions = [
    [
      "dxTrade lists with the newest order first",
      [[order("A", 10)], [order("B", 10), order("A", 10)], [order("C", 10), order("B", 10), order("A", 10)]],
      [[order("A", 10), order("B", 10), order("C", 10)]],
    ],
    [
      "IBKR reports without a time, an order reported again",
      [[order("A", 0, { transactionTime: null })], [order("B", 0, { transactionTime: null })], [order("A", 0, { transactionTime: null, status: "PARTIAL" })]],
      [[order("A", 0, { transactionTime: null, status: "PARTIAL" }), order("B", 0, { transactionTime: null })]],
    ],
  ];
  for (const [name, everyState, merged] of sessions) {
    const tables = [];
    for (const states of [everyState, merged]) {
      const page = await connectedPage();
      try {
        for (const orders of states) await showOrders(page, orders);
        tables.push(await ordersTable(page));
      } finally {
        await page.close();
      }
    }
    assert.deepEqual(tables[1], tables[0], name);
  }
});

// ---------------------------------------------------------------- a long session

// The orders' rows in the document: each row's order (its Type cell), whether it is in view
// whole (below the header, above the section's bottom), and whether it has the stripe.
function drawnOrderRows(page) {
  return page.run(() => {
    const section = document.getElementById("orders-section");
    // A header cell's bottom: the cells stick as the table scrolls, the header row stays.
    const top = document.querySelector("#orders-table th").getBoundingClientRect().bottom;
    const bottom = section.getBoundingClientRect().top + section.clientTop + section.clientHeight;
    const probe = document.createElement("div");
    probe.style.background = "var(--row-even)";
    document.body.append(probe);
    const stripe = getComputedStyle(probe).backgroundColor;
    probe.remove();
    return [...document.querySelectorAll("#orders-body tr:not(.spacer)")].map((row) => {
      const box = row.getBoundingClientRect();
      return {
        type: row.cells[2].textContent,
        inView: box.top >= top - 1 && box.bottom <= bottom + 1,
        striped: getComputedStyle(row).backgroundColor === stripe,
      };
    });
  });
}

// Waits until the row of order `type` is drawn and in view whole: the page draws the rows a
// scroll brings once it gets the scroll event, and a key may scroll smoothly.
async function untilInView(page, type) {
  for (let tries = 0; ; tries++) {
    if ((await drawnOrderRows(page)).find((row) => row.type === type)?.inView) return;
    assert.ok(tries < 1000, type + " never came into view");
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

const focusedRowOrder = (page) =>
  page.run(() => {
    const button = document.activeElement;
    return button?.classList.contains("btn-cancel") ? button.closest("tr").cells[2].textContent : null;
  });

const lastCall = async (page) => (await page.calls()).at(-1);

test("a 5,000-order table lays out few rows, and scrolling and the keys reach its first and last order", async () => {
  const page = await connectedPage();
  try {
    // O0 is placed first, so it is the last row; O4999 the first. Every one is working.
    const count = 5000;
    const start = Date.parse("2026-03-02T09:00:00Z");
    const time = (i) => new Date(start + i * 1000).toISOString();
    await showOrders(page, Array.from({ length: count }, (_, i) => order("O" + i, 0, { transactionTime: time(i) })));
    const placeOf = (type) => count - 1 - Number(type.slice(1));
    const checkDrawn = async (name) => {
      const rows = await drawnOrderRows(page);
      assert.ok(rows.length > 0 && rows.length < 100, `${name}: ${rows.length} rows in the document`);
      for (const row of rows) assert.equal(row.striped, placeOf(row.type) % 2 === 1, `${name}: stripe of ${row.type}`);
      return rows;
    };
    assert.equal(await page.text("ord-count"), String(count));
    await checkDrawn("at the top");

    // The first order's Cancel, by the keyboard.
    await page.page.focus('#orders-body button.btn-cancel[data-row="O4999"]');
    await page.page.keyboard.press("Enter");
    assert.deepEqual(await lastCall(page), ["cancel_order", { orderChainId: "O4999" }]);

    // A Tab from the last row drawn (focused where it stands, out of view) draws the next
    // ones and brings the focused one into view.
    const lastDrawn = (await drawnOrderRows(page)).at(-1).type;
    const next = "O" + (Number(lastDrawn.slice(1)) - 1);
    await page.run((type) => {
      document.querySelector(`#orders-body button.btn-cancel[data-row="${type}"]`).focus({ preventScroll: true });
    }, lastDrawn);
    await page.page.keyboard.press("Tab");
    assert.equal(await focusedRowOrder(page), next);
    const afterTab = await checkDrawn("after a Tab past the drawn rows");
    assert.equal(afterTab.find((row) => row.type === next)?.inView, true);

    // End scrolls to the last order; its Cancel, clicked and by the keyboard.
    await page.page.keyboard.press("End");
    await untilInView(page, "O0");
    await checkDrawn("at the end");
    await page.page.click('#orders-body button.btn-cancel[data-row="O0"]');
    assert.deepEqual(await lastCall(page), ["cancel_order", { orderChainId: "O0" }]);
    await page.page.keyboard.press("Shift+Tab");
    assert.equal(await focusedRowOrder(page), "O1");
    await page.page.keyboard.press("Tab");
    await page.page.keyboard.press("Enter");
    assert.deepEqual(await lastCall(page), ["cancel_order", { orderChainId: "O0" }]);

    // Scrolled back to the top by the wheel, the first order's row is drawn again.
    await page.page.mouse.move(500, await page.run(() => document.getElementById("orders-section").getBoundingClientRect().top + 60));
    await page.page.mouse.wheel(0, -count * 40);
    await page.page.mouse.move(0, 0);
    await untilInView(page, "O4999");
    await checkDrawn("scrolled back");

    // A final order is dimmed and loses its Cancel wherever it stands.
    await showOrders(page, [order("O0", 0, { transactionTime: time(0), status: "CANCELLED" })]);
    await page.page.focus('#orders-body button.btn-cancel[data-row="O4999"]');
    await page.page.keyboard.press("End");
    await untilInView(page, "O0");
    const last = await page.run(() => {
      const row = [...document.querySelectorAll("#orders-body tr:not(.spacer)")].at(-1);
      return [row.cells[2].textContent, row.style.opacity, row.cells[9].textContent];
    });
    assert.deepEqual(last, ["O0", "0.5", ""]);
  } finally {
    await page.close();
  }
});

test("a focused row stays in view as orders arrive above it", async () => {
  const page = await connectedPage();
  try {
    await showOrders(page, Array.from({ length: 200 }, (_, i) => order("O" + i, i)));
    // The lowest row in view whole.
    const target = (await drawnOrderRows(page)).filter((row) => row.inView).at(-1).type;
    await page.page.focus(`#orders-body button.btn-cancel[data-row="${target}"]`);
    await page.run(() => (window.focusedBefore = document.activeElement));
    for (let i = 0; i < 20; i++) await showOrders(page, [order("N" + i, 1000 + i)]);
    const rows = await drawnOrderRows(page);
    assert.equal(rows.find((row) => row.type === target)?.inView, true);
    assert.equal(await page.run(() => document.activeElement === window.focusedBefore), true);
    assert.ok(rows.length < 100);
  } finally {
    await page.close();
  }
});

// ---------------------------------------------------------------- keys and the view as a trader uses them

// `count` working orders, O0 placed first (the last row) to O<count-1> (the first); every
// `finalEvery`-th one cancelled, so its row is dimmed and has no Cancel.
function sessionOf(count, finalEvery = 0) {
  const start = Date.parse("2026-03-02T09:00:00Z");
  return Array.from({ length: count }, (_, i) =>
    order("O" + i, 0, {
      transactionTime: new Date(start + i * 1000).toISOString(),
      ...(finalEvery > 0 && i % finalEvery === 0 ? { status: "CANCELLED" } : {}),
    }),
  );
}

// Orders placed after every order of `sessionOf`, one state each.
async function ordersArrive(page, from, count) {
  const start = Date.parse("2026-03-02T12:00:00Z");
  for (let i = from; i < from + count; i++) {
    await showOrders(page, [order("N" + i, 0, { transactionTime: new Date(start + i * 1000).toISOString() })]);
  }
}

const isDrawn = (page, type) =>
  page.run((id) => document.querySelector(`#orders-body button.btn-cancel[data-row="${id}"]`) !== null, type);

// Counts from now on the rows that were taken out of the body and put back (moved), and the
// times the focus came to a button of the table.
function watchRows(page) {
  return page.run(() => {
    const body = document.getElementById("orders-body");
    window.rowWatch = { moved: 0, refocused: 0 };
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.removedNodes) {
          if (node.isConnected && !node.classList.contains("spacer")) window.rowWatch.moved++;
        }
      }
    }).observe(body, { childList: true });
    body.addEventListener("focusin", () => window.rowWatch.refocused++);
  });
}

const rowWatch = (page) => page.run(() => window.rowWatch);

const scrollOrders = (page, top) =>
  page.run((scrollTop) => {
    const section = document.getElementById("orders-section");
    section.scrollTop = scrollTop;
    return section.scrollTop;
  }, top);

// Waits until a scroll (which may be animated) has ended and the page has drawn the rows of
// the view it ended at.
async function untilDrawnInView(page) {
  const scrollTop = () => page.run(() => document.getElementById("orders-section").scrollTop);
  for (let tries = 0, last = -1, same = 0; same < 5; tries++) {
    assert.ok(tries < 1000, "the scroll never ended");
    const now = await scrollTop();
    same = now === last ? same + 1 : 0;
    last = now;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  for (let tries = 0; ; tries++) {
    const rows = await drawnOrderRows(page);
    if (rows.some((row) => row.inView)) return rows;
    assert.ok(tries < 1000, "the rows in view were never drawn");
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

test("Shift+Tab as WebKitGTK sends it (code Tab, no key) reaches the previous order's Cancel, drawn or not", async () => {
  const page = await connectedPage();
  try {
    await showOrders(page, sessionOf(300, 7));
    // O200 stands at place 99; its row is focused, then the view goes back to the top, where
    // the rows about it are not drawn.
    await scrollOrders(page, 99 * 37);
    await untilInView(page, "O200");
    await page.page.focus('#orders-body button.btn-cancel[data-row="O200"]');
    await scrollOrders(page, 0);
    await untilInView(page, "O299");
    assert.equal(await isDrawn(page, "O201"), false);
    assert.equal(await isDrawn(page, "O202"), false);

    const pressShiftTab = () =>
      page.run(() => {
        const event = new KeyboardEvent("keydown", {
          key: "Unidentified",
          code: "Tab",
          shiftKey: true,
          bubbles: true,
          cancelable: true,
        });
        document.activeElement.dispatchEvent(event);
        return event.defaultPrevented;
      });
    // The browser's own move is held back: it would skip to the positions' last Close.
    assert.equal(await pressShiftTab(), true);
    assert.equal(await focusedRowOrder(page), "O201");
    assert.equal((await drawnOrderRows(page)).find((row) => row.type === "O201")?.inView, true);
    // O203 is cancelled and has no Cancel: the next Shift+Tab skips it.
    assert.equal(await pressShiftTab(), true);
    assert.equal(await focusedRowOrder(page), "O202");
    assert.equal(await pressShiftTab(), true);
    assert.equal(await focusedRowOrder(page), "O204");
  } finally {
    await page.close();
  }
});

test("a trader who scrolled away by key or wheel stays there while orders arrive, and no row moves", async () => {
  const page = await connectedPage();
  try {
    await showOrders(page, sessionOf(300));
    await page.page.focus('#orders-body button.btn-cancel[data-row="O299"]');
    await watchRows(page);
    const inView = async () => (await drawnOrderRows(page)).filter((row) => row.inView).map((row) => row.type);

    // End shows the oldest orders; they stay in view while orders arrive above them, one a
    // state (each flips the stripes of the rows below).
    await page.page.keyboard.press("End");
    await untilInView(page, "O0");
    await untilDrawnInView(page);
    const atEnd = await inView();
    await ordersArrive(page, 0, 12);
    assert.deepEqual(await inView(), atEnd);
    assert.equal(await focusedRowOrder(page), "O299");

    // Scrolled by the wheel to the middle, the view keeps its rows too.
    await page.page.mouse.move(500, await page.run(() => document.getElementById("orders-section").getBoundingClientRect().top + 80));
    await page.page.mouse.wheel(0, -40 * 37);
    await page.page.mouse.move(0, 0);
    const middle = await untilDrawnInView(page);
    const inMiddle = middle.filter((row) => row.inView).map((row) => row.type);
    assert.ok(!inMiddle.includes("O0") && !inMiddle.includes("O299"), inMiddle.join(" "));
    await ordersArrive(page, 12, 12);
    assert.deepEqual(await inView(), inMiddle);

    // Home shows the newest orders, and the ones arriving come into view there.
    await page.page.keyboard.press("Home");
    await untilInView(page, "N23");
    await untilDrawnInView(page);
    await ordersArrive(page, 24, 12);
    assert.equal(await page.run(() => document.getElementById("orders-section").scrollTop), 0);
    assert.equal((await inView())[0], "N35");
    assert.equal(await focusedRowOrder(page), "O299");
    assert.equal((await drawnOrderRows(page)).find((row) => row.type === "O299")?.inView, false);

    // The focused button never lost its focus, and no row that stayed was put in again.
    assert.deepEqual(await rowWatch(page), { moved: 0, refocused: 0 });
  } finally {
    await page.close();
  }
});

// How far the table's end stands below the section's top: arrivals above leave it where it
// is, only the trader's scrolling moves it.
const endBelowTop = (page) =>
  page.run(
    () =>
      document.getElementById("orders-body").getBoundingClientRect().bottom -
      document.getElementById("orders-section").getBoundingClientRect().top,
  );
const leftBelowView = (page) =>
  page.run(() => {
    const section = document.getElementById("orders-section");
    return section.scrollHeight - section.clientHeight - section.scrollTop;
  });

test("every wheel step between arriving orders moves the view in full, and a view a few pixels up from the end stays", async () => {
  const page = await connectedPage();
  try {
    await showOrders(page, sessionOf(300));
    const section = await page.run(() => {
      const box = document.getElementById("orders-section").getBoundingClientRect();
      document.getElementById("orders-section").scrollTop = 100 * 37;
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    });
    await untilDrawnInView(page);
    // A wheel step, then an order, in turn: each step counts, the arrivals move nothing.
    await page.page.mouse.move(section.x, section.y);
    const before = await endBelowTop(page);
    for (let i = 0; i < 10; i++) {
      await page.page.mouse.wheel(0, 53);
      await ordersArrive(page, i, 1);
    }
    await untilDrawnInView(page);
    assert.equal(before - (await endBelowTop(page)), 530);

    // Left 10 or 30 pixels above the end, the view stays there as orders arrive; at the end
    // it stays at the end.
    let arrived = 10;
    for (const left of [30, 10, 0]) {
      await page.run((gap) => {
        const element = document.getElementById("orders-section");
        element.scrollTop = element.scrollHeight - element.clientHeight - gap;
      }, left);
      await untilDrawnInView(page);
      const end = await endBelowTop(page);
      await ordersArrive(page, arrived, 20);
      arrived += 20;
      // Give or take the pixel the engine rounds a scroll position to.
      const [leftAfter, endAfter] = [await leftBelowView(page), await endBelowTop(page)];
      assert.ok(Math.abs(leftAfter - left) <= 1 && Math.abs(endAfter - end) <= 1, `${left} px up: ${leftAfter}, moved ${end - endAfter}`);
      if (left === 0) assert.equal(leftAfter, 0);
    }
  } finally {
    await page.close();
  }
});

// Where the title, the column header and the drawn rows stand, in pixels from the body's
// top, and whether the title and each header cell are drawn above whatever lies below them.
function orderTableLayers() {
  const section = document.getElementById("orders-section");
  const title = section.querySelector(".section-header");
  const onTop = (element) => {
    const box = element.getBoundingClientRect();
    return element.contains(document.elementFromPoint(box.left + 3, box.top + box.height / 2));
  };
  const bodyTop = document.getElementById("orders-body").getBoundingClientRect().top;
  return {
    titleAtTop: Math.abs(title.getBoundingClientRect().top - section.getBoundingClientRect().top) < 0.5,
    titleOnTop: onTop(title),
    headerOnTop: [...section.querySelectorAll("th")].every(onTop),
    rows: [...document.querySelectorAll("#orders-body tr:not(.spacer)")].map((row) => ({
      type: row.cells[2].textContent,
      top: row.getBoundingClientRect().top - bodyTop,
      height: row.getBoundingClientRect().height,
    })),
  };
}

test("the title and the column header stay above the rows at every scroll, and rows stand at their places", async () => {
  const page = await connectedPage();
  try {
    // Every third order dimmed (a layer of its own) and without a Cancel.
    const count = 300;
    await showOrders(page, sessionOf(count, 3));
    const placeOf = (type) => count - 1 - Number(type.slice(1));
    for (const scrollTop of [0, 5, 18, 37 * 20 + 11, 37 * 150 + 30, 37 * count]) {
      await scrollOrders(page, scrollTop);
      await untilDrawnInView(page);
      const layers = await page.run(orderTableLayers);
      const where = `scrolled to ${scrollTop}`;
      assert.deepEqual([layers.titleAtTop, layers.titleOnTop, layers.headerOnTop], [true, true, true], where);
      // Each row at its place times the rows' pitch (give or take the half border that a
      // row's box shares with the one above it).
      const [, second, third] = layers.rows;
      const pitch = third.top - second.top;
      assert.equal(placeOf(third.type) - placeOf(second.type), 1, where);
      for (const row of layers.rows) {
        assert.ok(Math.abs(row.height - pitch) <= 1, `${where}: height of ${row.type}`);
        assert.ok(Math.abs(row.top - placeOf(row.type) * pitch) <= 0.5, `${where}: ${row.type} at ${row.top}, pitch ${pitch}`);
      }
    }
  } finally {
    await page.close();
  }
});
