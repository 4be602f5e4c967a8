// The positions and orders tables: rows and their texts, the Close and Cancel actions, the
// session's orders merged by key and sorted by time, and the first-in-first-out P&L.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage, readFixture } from "./page_harness.mjs";

const STATE_UPDATE = readFixture("state_update.json");
const CONNECTED = readFixture("connection_status_connected.json");
const [FIXTURE_ORDER] = STATE_UPDATE.state.orders;

const at = (seconds) => `2026-03-02T14:30:${String(seconds).padStart(2, "0")}Z`;

// A working AAPL order with its own chain, placed `price` seconds into the minute.
const working = (chain, price) => ({
  orderId: chain,
  orderChainId: chain,
  instrument: "AAPL",
  status: "WORKING",
  limitPrice: price,
  transactionTime: at(price),
});

// A filled order of AAPL. In these fixtures the Type column carries the order's id, so
// each row can be told by it.
function order(id, side, positionEffect, filledQuantity, averagePrice, time, more = {}) {
  return {
    orderId: id,
    orderChainId: id,
    instrument: "AAPL",
    side,
    type: id,
    status: "FILLED",
    quantity: Math.abs(filledQuantity),
    limitPrice: averagePrice,
    averagePrice,
    filledQuantity,
    legs: [{ positionEffect }],
    transactionTime: time,
    ...more,
  };
}

const open = (id, side, quantity, price, time, more) => order(id, side, "OPENING", quantity, price, time, more);
const close = (id, side, quantity, price, time, more) => order(id, side, "CLOSING", quantity, price, time, more);

function tableRows(page, bodyId) {
  return page.run(
    (id) =>
      [...document.getElementById(id).rows].map((row) => ({
        cells: [...row.cells].map((cell) => cell.textContent),
        classes: [...row.cells].map((cell) => cell.className),
        colours: [...row.cells].map((cell) => cell.style.color),
        opacity: row.style.opacity,
      })),
    bodyId,
  );
}

// The P&L column of the orders table by order id, in display order.
async function pnlById(page) {
  return (await tableRows(page, "orders-body")).map((row) => [row.cells[2], row.cells[6], row.colours[6]]);
}

async function showOrders(page, ...updates) {
  await page.run(() => sessionOrders.clear());
  for (const orders of updates) await page.emit("state-update", { state: { orders } });
}

test("FIFO P&L of filled closing orders against the opening tranches of their symbol", async () => {
  const POS = "var(--positive)";
  const NEG = "var(--negative)";
  const cases = [
    {
      name: "a long trade closed by a SELL",
      updates: [[open("o1", "BUY", 100, 10, at(1)), close("c1", "SELL", 100, 10.5, at(2))]],
      pnl: [
        ["c1", "+50.00", POS],
        ["o1", "--", ""],
      ],
    },
    {
      name: "a short trade covered by a BUY",
      updates: [[open("o1", "SELL", 100, 20, at(1)), close("c1", "BUY", 100, 19, at(2))]],
      pnl: [
        ["c1", "+100.00", POS],
        ["o1", "--", ""],
      ],
    },
    {
      name: "two tranches, one consumed in part by the first close and finished by the next",
      updates: [
        [
          open("o1", "BUY", 100, 10, at(1)),
          open("o2", "BUY", 100, 11, at(2)),
          close("c1", "SELL", 150, 12, at(3)),
          close("c2", "SELL", 50, 10, at(4)),
        ],
      ],
      pnl: [
        ["c2", "-50.00", NEG],
        ["c1", "+250.00", POS],
        ["o2", "--", ""],
        ["o1", "--", ""],
      ],
    },
    {
      name: "a close larger than the open quantity: the excess adds nothing, a later close finds no tranche",
      updates: [
        [open("o1", "BUY", 100, 10, at(1)), close("c1", "SELL", 150, 11, at(2)), close("c2", "SELL", 10, 11, at(3))],
      ],
      pnl: [
        ["c2", "--", ""],
        ["c1", "+100.00", POS],
        ["o1", "--", ""],
      ],
    },
    {
      name: "closes at the tranche price, with a negative filled quantity",
      updates: [[open("o1", "SELL", -100, 10, at(1)), close("c1", "BUY", -100, 10, at(2))]],
      pnl: [
        ["c1", "+0.00", POS],
        ["o1", "--", ""],
      ],
    },
    {
      name: "a close earlier than its opening order is still matched",
      updates: [[close("c1", "SELL", 100, 12, at(1)), open("o1", "BUY", 100, 10, at(2))]],
      pnl: [
        ["o1", "--", ""],
        ["c1", "+200.00", POS],
      ],
    },
    {
      name: "closes without a tranche, a fill price, a final status or a filled quantity show -- and take nothing",
      updates: [
        [
          open("o1", "BUY", 100, 10, at(1)),
          close("msft", "SELL", 100, 12, at(2), { instrument: "MSFT" }),
          close("nofill", "SELL", 100, null, at(3)),
          close("working", "SELL", 100, 12, at(4), { status: "WORKING" }),
          close("unfilled", "SELL", 0, 12, at(5), { status: "CANCELLED" }),
          close("c1", "SELL", 100, 11, at(6)),
        ],
      ],
      pnl: [
        ["c1", "+100.00", POS],
        ["unfilled", "--", ""],
        ["working", "--", ""],
        ["nofill", "--", ""],
        ["msft", "--", ""],
        ["o1", "--", ""],
      ],
    },
    {
      name: "a close without a chain id consumes its tranche but shows no P&L",
      updates: [
        [
          open("o1", "BUY", 100, 10, at(1)),
          close("c1", "SELL", 100, 11, at(2), { orderChainId: null }),
          close("c2", "SELL", 100, 11, at(3)),
        ],
      ],
      pnl: [
        ["c2", "--", ""],
        ["c1", "--", ""],
        ["o1", "--", ""],
      ],
    },
    {
      name: "equal times keep arrival order; an order without a time is matched first and shown last",
      updates: [
        [
          open("o1", "BUY", 100, 10, at(1)),
          open("o2", "BUY", 100, 20, at(1)),
          close("c2", "SELL", 100, 15, at(2)),
          close("c1", "SELL", 100, 15, ""),
        ],
      ],
      pnl: [
        ["c2", "-500.00", NEG],
        ["o1", "--", ""],
        ["o2", "--", ""],
        ["c1", "+500.00", POS],
      ],
    },
    {
      name: "a tranche left with 0.0001 or less is dropped; 0.0002 is kept",
      updates: [
        [
          open("dust", "BUY", 0.1 + 0.2, 10, at(1)),
          close("c1", "SELL", 0.3, 11, at(2)),
          open("tenth", "BUY", 1.0001, 10, at(3), { instrument: "MSFT" }),
          open("fifth", "BUY", 1.0002, 10, at(3), { instrument: "TSLA" }),
          close("m1", "SELL", 1, 11, at(4), { instrument: "MSFT" }),
          close("t1", "SELL", 1, 11, at(4), { instrument: "TSLA" }),
          close("c2", "SELL", 1, 12, at(5)),
          close("m2", "SELL", 1, 12, at(5), { instrument: "MSFT" }),
          close("t2", "SELL", 1, 12, at(5), { instrument: "TSLA" }),
        ],
      ],
      pnl: [
        ["c2", "--", ""],
        ["m2", "--", ""],
        ["t2", "+0.00", POS],
        ["m1", "+1.00", POS],
        ["t1", "+1.00", POS],
        ["tenth", "--", ""],
        ["fifth", "--", ""],
        ["c1", "+0.30", POS],
        ["dust", "--", ""],
      ],
    },
    {
      name: "orders arriving out of time order, across updates, some later dropped from the state's list",
      updates: [
        [close("c1", "SELL", 100, 12, at(5))],
        [open("o2", "BUY", 100, 11, at(3))],
        [open("o1", "BUY", 100, 10, at(1)), close("c0", "SELL", 50, 9, at(2))],
      ],
      pnl: [
        ["c1", "+150.00", POS],
        ["o2", "--", ""],
        ["c0", "-50.00", NEG],
        ["o1", "--", ""],
      ],
    },
  ];
  const page = await openPage();
  try {
    for (const { name, updates, pnl } of cases) {
      await showOrders(page, ...updates);
      assert.deepEqual(await pnlById(page), pnl, name);
    }
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});

test("a new version of an order replaces the old one in place and the P&L follows it", async () => {
  const page = await openPage();
  try {
    // The opening order is still working with a partial fill: no tranche yet.
    const opening = open("o1", "BUY", 40, 10, at(1), { status: "WORKING", quantity: 100, version: 1 });
    const closing = close("c1", "SELL", 40, 11, at(2), { version: 1 });
    await showOrders(page, [opening, closing]);
    assert.deepEqual(await pnlById(page), [
      ["c1", "--", ""],
      ["o1", "--", ""],
    ]);
    // Cancelled after the partial fill: its 40 shares form a tranche.
    await page.emit("state-update", { state: { orders: [{ ...opening, status: "CANCELLED", version: 2 }] } });
    assert.deepEqual(await pnlById(page), [
      ["c1", "+40.00", "var(--positive)"],
      ["o1", "--", ""],
    ]);
    // The broker corrects the closing fill after the fact; the same list delivered again and
    // again gives the same P&L.
    const corrected = { ...closing, averagePrice: 9.5, version: 2 };
    for (let i = 0; i < 3; i++) {
      await page.emit("state-update", { state: { orders: [corrected] } });
      assert.deepEqual(await pnlById(page), [
        ["c1", "-20.00", "var(--negative)"],
        ["o1", "--", ""],
      ]);
    }
    assert.equal(await page.text("ord-count"), "2");
  } finally {
    await page.close();
  }
});

test("session orders: merged by chain id else order id, shown latest first, stable on equal times", async () => {
  const page = await openPage();
  try {
    const first = { orderId: "1", orderChainId: "", type: "A", transactionTime: at(5) };
    const second = { orderId: "2", orderChainId: "chain-2", type: "B", transactionTime: null, issueTime: at(7) };
    const third = { orderId: "3", type: "C", transactionTime: at(5) };
    const untimed = { orderChainId: 44, type: "D" };
    const keyless = { orderId: null, orderChainId: null, type: "E", transactionTime: at(9) };
    await showOrders(page, [first, second, third, untimed, keyless]);
    assert.deepEqual(await page.run(() => [...sessionOrders.keys()]), ["1", "chain-2", "3", "44"]);
    const types = async () => (await tableRows(page, "orders-body")).map((row) => row.cells[2]);
    assert.deepEqual(await types(), ["B", "A", "C", "D"]);
    // A known key is replaced where it stands; a later time moves only its row.
    await page.emit("state-update", {
      state: { orders: [{ ...third, type: "C2", transactionTime: at(8) }, { ...first, type: "A2" }] },
    });
    assert.deepEqual(await page.run(() => [...sessionOrders.keys()]), ["1", "chain-2", "3", "44"]);
    assert.deepEqual(await types(), ["C2", "B", "A2", "D"]);
    assert.equal(await page.text("ord-count"), "4");
    assert.equal(await page.run(() => document.getElementById("orders-empty").checkVisibility()), false);
    // The changed row alone is swapped where it stands: its old row out, its new one in.
    await page.run(() => {
      window.bodyChanges = 0;
      new MutationObserver((records) => (window.bodyChanges += records.length)).observe(
        document.getElementById("orders-body"),
        { childList: true },
      );
    });
    await page.emit("state-update", { state: { orders: [{ ...first, type: "A3" }] } });
    assert.equal(await page.run(() => window.bodyChanges), 2);
    // An update that changes no row leaves the table alone.
    await page.emit("state-update", { state: { orders: [] } });
    assert.equal(await page.run(() => window.bodyChanges), 2);
  } finally {
    await page.close();
  }
});

test("order rows: texts, absent values, colours, dimmed final rows and Cancel only for working chains", async () => {
  const page = await openPage();
  try {
    await showOrders(page, [
      FIXTURE_ORDER,
      {
        orderId: "9",
        orderChainId: "9",
        side: "SELL",
        quantity: -25,
        transactionTime: "20240501-13:30:00",
      },
      { orderId: "10", instrument: "MSFT", side: "BUY", type: "MARKET", status: "WORKING", quantity: 5 },
      { orderChainId: "11", instrument: "TSLA", side: "SHORT", type: "LIMIT", status: "PARKED", limitPrice: 1.005 },
    ]);
    const rows = await tableRows(page, "orders-body");
    const time = (text) => text.replace(/[\u202f ]/g, " ");
    assert.deepEqual(
      rows.map((row) => ({ ...row, cells: row.cells.map(time) })),
      [
        {
          cells: ["AAPL", "BUY", "LIMIT", "100.0", "187.50", "187.50", "--", "COMPLETED", "9:29:58 AM", ""],
          classes: ["", "buy", "", "num", "num", "num", "num", "", "", "action"],
          colours: Array(10).fill(""),
          opacity: "0.5",
        },
        {
          cells: ["?", "SELL", "?", "25.0", "--", "--", "--", "?", "--", "Cancel"],
          classes: ["", "sell", "", "num", "num", "num", "num", "", "", "action"],
          colours: Array(10).fill(""),
          opacity: "",
        },
        {
          cells: ["MSFT", "BUY", "MARKET", "5.0", "--", "--", "--", "WORKING", "--", ""],
          classes: ["", "buy", "", "num", "num", "num", "num", "", "", "action"],
          colours: Array(10).fill(""),
          opacity: "",
        },
        {
          cells: ["TSLA", "SHORT", "LIMIT", "0.0", "1.00", "--", "--", "PARKED", "--", "Cancel"],
          classes: ["", "sell", "", "num", "num", "num", "num", "", "", "action"],
          colours: Array(10).fill(""),
          opacity: "",
        },
      ],
    );
  } finally {
    await page.close();
  }
});

test("Cancel sends the chain id; only a failure is shown", async () => {
  const page = await openPage({ replies: { cancel_order: { hold: true } } });
  try {
    await page.emit("connection-status", CONNECTED);
    await page.dismissSplash();
    await showOrders(page, [{ orderId: "O-1", orderChainId: "CH-1", instrument: "AAPL", status: "WORKING" }]);
    await page.run(() => (document.getElementById("ob-status").textContent = "Order sent"));
    await page.page.click("#orders-body button.btn-cancel");
    assert.deepEqual((await page.calls()).at(-1), ["cancel_order", { orderChainId: "CH-1" }]);
    await page.settle("cancel_order", { value: null });
    assert.equal(await page.text("ob-status"), "Order sent");
    await page.page.click("#orders-body button.btn-cancel");
    await page.settle("cancel_order", { error: "Order not found: CH-1" });
    assert.equal(await page.text("ob-status"), "Cancel error: Order not found: CH-1");
  } finally {
    await page.close();
  }
});

// The state of an IBKR connection whose account holds two orders entered at TWS itself, as
// the program sends it after connecting to the fake TWS: TWS reports such orders with order id
// 0, and the program keys each by its perm id.
const IBKR_STATE_UPDATE = readFixture("state_update_ibkr_entered_at_tws.json");

test("an IBKR order entered at TWS shows without Cancel; other rows and every dxTrade order keep theirs", async () => {
  const entered = IBKR_STATE_UPDATE.state.orders;
  assert.deepEqual(
    entered.map((order) => [order.orderId, order.orderChainId]),
    [
      ["0", "9001"],
      ["0", "9002"],
    ],
  );
  // An order this program placed: TWS reports it with its own id.
  const ours = { ...entered[0], orderId: "7", orderChainId: "7", instrument: "TSLA" };
  const state = { ...IBKR_STATE_UPDATE.state, orders: [...entered, ours] };
  for (const [broker, cancels] of [
    ["ibkr", { AAPL: false, MSFT: false, TSLA: true }],
    ["dxtrade", { AAPL: true, MSFT: true, TSLA: true }],
  ]) {
    const config = { ...readFixture("config_payload.json"), broker_type: broker };
    const page = await openPage({ replies: { get_config: { value: config }, cancel_order: { hold: true } } });
    try {
      await page.emit("connection-status", CONNECTED);
      await page.dismissSplash();
      await page.emit("state-update", { state });
      const rows = await tableRows(page, "orders-body");
      assert.deepEqual(
        Object.fromEntries(rows.map((row) => [row.cells[0], row.cells.at(-1) === "Cancel"])),
        cancels,
        broker,
      );
      // The Cancel left keeps its guard: one call while it is out.
      await page.page.dblclick('#orders-body button.btn-cancel[data-row="7"]');
      assert.deepEqual(
        (await page.calls()).filter(([command]) => command === "cancel_order"),
        [["cancel_order", { orderChainId: "7" }]],
        broker,
      );
      assert.equal(await page.run(() => document.querySelector('button.btn-cancel[data-row="7"]').disabled), true);
    } finally {
      await page.close();
    }
  }
});

// A settings form saved with another broker while connected names the next connection's
// broker: the header and the rows of orders entered at TWS keep the connection's.
test("the broker named and Cancel on orders entered at TWS follow the connection, not a form saved meanwhile", async () => {
  const ours = { ...IBKR_STATE_UPDATE.state.orders[0], orderId: "7", orderChainId: "7", instrument: "TSLA" };
  const state = { ...IBKR_STATE_UPDATE.state, orders: [...IBKR_STATE_UPDATE.state.orders, ours] };
  const stored = (broker) => ({ value: { ...readFixture("config_payload.json"), broker_type: broker } });
  const page = await openPage({ replies: { get_config: stored("ibkr") } });
  const shown = async () => ({
    status: await page.text("status-text"),
    cancels: Object.fromEntries(
      (await tableRows(page, "orders-body")).map((row) => [row.cells[0], row.cells.at(-1) === "Cancel"]),
    ),
  });
  const ibkrLook = { status: "IBKR", cancels: { AAPL: false, MSFT: false, TSLA: true } };
  try {
    await page.dismissSplash();
    await page.page.click("#connect-btn");
    await page.idle();
    await page.emit("connection-status", CONNECTED);
    await page.emit("state-update", { state });
    assert.deepEqual(await shown(), ibkrLook);

    // The dialog saved with dxTrade, then an account switch, which announces the connection
    // again.
    await page.setReply("get_config", stored("dxtrade"));
    await page.run(() => openConfigModal());
    await page.idle();
    await page.page.click("#cfg-save");
    await page.idle();
    assert.equal(await page.run(() => document.getElementById("cfg-broker").value), "dxtrade");
    await page.run(() => handleAccountSwitch());
    await page.emit("connection-status", CONNECTED);
    await page.emit("state-update", { state });
    assert.deepEqual(await shown(), ibkrLook);

    // The next connection is the saved broker's, with orders of its own.
    await page.page.click("#connect-btn");
    await page.idle();
    await page.emit("connection-status", readFixture("connection_status_disconnected.json"));
    await page.page.click("#connect-btn");
    await page.idle();
    await page.emit("connection-status", CONNECTED);
    const orders = state.orders.map((order) => ({ ...order, orderChainId: "dx-" + order.orderChainId }));
    await page.emit("state-update", { state: { ...state, orders } });
    assert.deepEqual(await shown(), { status: "dxTrade", cancels: { AAPL: true, MSFT: true, TSLA: true } });
  } finally {
    await page.close();
  }
});

test("a focused Close or Cancel keeps the keyboard focus while the tables are redrawn", async () => {
  const page = await openPage();
  try {
    await page.emit("connection-status", CONNECTED);
    await page.dismissSplash();
    const positions = (quantity) => [
      { symbol: "MSFT", quantity: 5 },
      { symbol: "AAPL", quantity },
    ];
    const focused = () => page.run(() => [document.activeElement.className, document.activeElement.dataset.row]);
    await page.emit("state-update", { state: { orders: [working("CH-1", 1), working("CH-2", 2)], positions: positions(10) } });

    // Latest first: the second row is CH-1.
    await page.page.focus("#orders-body tr:nth-child(2) button.btn-cancel");
    await page.emit("state-update", {
      state: { orders: [working("CH-1", 3), working("CH-2", 4)], positions: positions(10) },
    });
    assert.deepEqual(await focused(), ["btn-cancel", "CH-1"]);
    assert.equal(await page.run(() => document.activeElement.closest("tr").rowIndex), 2);
    await page.page.keyboard.press("Enter");
    assert.deepEqual((await page.calls()).at(-1), ["cancel_order", { orderChainId: "CH-1" }]);

    await page.page.focus("#positions-body tr:nth-child(2) button.btn-close");
    await page.emit("state-update", { state: { positions: positions(20) } });
    assert.deepEqual(await focused(), ["btn-close", "AAPL"]);
    // A row that is gone takes the focus with it.
    await page.emit("state-update", { state: { positions: positions(0) } });
    assert.notEqual((await focused())[0], "btn-close");
  } finally {
    await page.close();
  }
});

test("an update keeps the rows whose data stayed: a quote builds none; rows are as drawn afresh", async () => {
  const page = await openPage();
  const fresh = await openPage();
  try {
    await page.emit("connection-status", CONNECTED);
    await page.dismissSplash();
    const state = (cost, latestPrice, bid) => ({
      orders: [working("CH-1", 1), working("CH-2", latestPrice)],
      positions: [
        { symbol: "MSFT", quantity: 5, cost: 1 },
        { symbol: "AAPL", quantity: 10, cost },
      ],
      prices: { AAPL: { symbol: "AAPL", bid, ask: bid + 1 } },
    });
    // Each row drawn so far is marked, so the next draw tells kept rows from new ones.
    const mark = () =>
      page.run(() => {
        for (const row of document.querySelectorAll("#positions-body tr, #orders-body tr")) row.dataset.kept = "";
      });
    const kept = () =>
      page.run(() =>
        ["positions-body", "orders-body"].map((id) =>
          [...document.getElementById(id).rows].map((row) => row.dataset.kept !== undefined),
        ),
      );

    const metrics = { equity: 1000, stockBuyingPower: 4000, openPl: -5, dayClosedPl: 2, initialMargin: 100 };
    const account = { id: "D1", accountCode: "DEMO-1", paperMoney: true, currency: "USD" };
    await page.emit("state-update", { state: { ...state(1, 2, 10), metrics, current_account: account } });
    await mark();
    // Nothing but the quote changes, and nothing in the document changes with it.
    await page.run(() => {
      window.changes = 0;
      const ids = ["positions-body", "orders-body", "pos-count", "ord-count", "account-desc", "m-equity", "m-openpl"];
      const observer = new MutationObserver((records) => (window.changes += records.length));
      const everything = { subtree: true, childList: true, characterData: true, attributes: true };
      for (const id of ids) observer.observe(document.getElementById(id), everything);
    });
    await page.emit("state-update", { state: { ...state(1, 2, 11), metrics, current_account: account } });
    assert.equal(await page.run(() => window.changes), 0);
    assert.deepEqual(await kept(), [
      [true, true],
      [true, true],
    ]);

    // AAPL's cost and CH-2's price change; CH-2 stays the latest, so the first order row.
    await page.emit("state-update", { state: state(7, 3, 12) });
    assert.deepEqual(await kept(), [
      [true, false],
      [false, true],
    ]);

    await fresh.emit("state-update", { state: { orders: [working("CH-1", 1), working("CH-2", 3)] } });
    await fresh.emit("state-update", { state: state(7, 3, 12) });
    for (const body of ["positions-body", "orders-body"]) {
      assert.deepEqual(await tableRows(page, body), await tableRows(fresh, body), body);
    }
  } finally {
    await page.close();
    await fresh.close();
  }
});

test("positions: rows, counts, Close only for open quantities, the empty message", async () => {
  const page = await openPage();
  try {
    await page.emit("state-update", {
      state: {
        positions: [
          ...STATE_UPDATE.state.positions,
          { positionKey: { positionCode: "MSFT-CODE" }, quantity: 0, cost: null, costBasis: 1.005 },
          { quantity: 2.25 },
        ],
      },
    });
    const rows = await tableRows(page, "positions-body");
    assert.deepEqual(
      rows.map(({ cells, classes, colours }) => ({ cells, classes, colours })),
      [
        {
          cells: ["AAPL", "100.0", "18750.00", "187.50", "Close"],
          classes: ["", "num", "num", "num", "action"],
          colours: ["", "var(--positive)", "", "", ""],
        },
        {
          cells: ["TSLA", "-20.0", "-5000.00", "250.00", "Close"],
          classes: ["", "num", "num", "num", "action"],
          colours: ["", "var(--negative)", "", "", ""],
        },
        {
          cells: ["MSFT-CODE", "0.0", "--", "1.00", ""],
          classes: ["", "num", "num", "num", "action"],
          colours: ["", "var(--positive)", "", "", ""],
        },
        {
          cells: ["?", "2.3", "--", "--", "Close"],
          classes: ["", "num", "num", "num", "action"],
          colours: ["", "var(--positive)", "", "", ""],
        },
      ],
    );
    assert.equal(await page.text("pos-count"), "4");
    assert.equal(await page.run(() => document.getElementById("positions-empty").checkVisibility()), false);
    for (const positions of [[], null]) {
      await page.emit("state-update", { state: { positions } });
      assert.equal((await tableRows(page, "positions-body")).length, 0);
      assert.equal(await page.text("pos-count"), "0");
      assert.equal(await page.run(() => document.getElementById("positions-empty").checkVisibility()), true);
    }
  } finally {
    await page.close();
  }
});

test("Close: the whole position at 0.05 inside the quote on the closing side, then its text", async () => {
  const page = await openPage({ replies: { close_symbol_position: { hold: true } } });
  try {
    await page.emit("connection-status", CONNECTED);
    await page.dismissSplash();
    const prices = {
      ...STATE_UPDATE.state.prices,
      TSLA: { symbol: "TSLA", bid: 0, ask: 251, last: 250.5, timestamp: null, volume: null },
    };
    await page.emit("state-update", {
      state: {
        positions: [...STATE_UPDATE.state.positions, { symbol: "NVDA", quantity: 3 }],
        prices,
      },
    });
    const closeButton = (symbol) => `#positions-body tr:has(td:text-is("${symbol}")) button.btn-close`;
    // Long AAPL sells at ask − 0.05; short TSLA buys at bid + 0.05, the bid 0 giving way to
    // the last price; NVDA has no quote.
    const cases = [
      ["AAPL", 187.45, { value: null }, "Closed AAPL"],
      [
        "TSLA",
        250.55,
        { error: "BUY 20 TSLA working" },
        "Close error: BUY 20 TSLA working",
      ],
      ["NVDA", null, { value: null }, "Closed NVDA"],
    ];
    for (const [symbol, price, outcome, status] of cases) {
      await page.page.click(closeButton(symbol));
      const priceSide = symbol === "TSLA" ? "BUY" : "SELL";
      assert.deepEqual((await page.calls()).at(-1), ["close_symbol_position", { symbol, fraction: 1, price, priceSide }]);
      await page.settle("close_symbol_position", outcome);
      assert.equal(await page.text("ob-status"), status, symbol);
    }
  } finally {
    await page.close();
  }
});

test("another contract than a stock shows as itself, its Close names its type, the stock's is priced alone", async () => {
  const page = await openPage({ replies: { close_symbol_position: { hold: true } } });
  try {
    await page.emit("connection-status", CONNECTED);
    await page.dismissSplash();
    // TWS lists a written call under the symbol of its underlying, here ahead of the stock.
    const call = { securityType: "OPT", localSymbol: "AAPL  240119C00150000" };
    await page.emit("state-update", {
      state: {
        positions: [
          { symbol: "AAPL", positionKey: { positionCode: "AAPL" }, quantity: -5, contract: call },
          { symbol: "AAPL", positionKey: { positionCode: "AAPL" }, quantity: 100, contract: { securityType: "STK" } },
        ],
        orders: [{ ...working("9001", 3.1), side: "SELL", contract: call }],
        prices: STATE_UPDATE.state.prices,
      },
    });
    const cells = async (bodyId) => (await tableRows(page, bodyId)).map((row) => row.cells[0]);
    assert.deepEqual(await cells("positions-body"), ["AAPL  240119C00150000 OPT", "AAPL"]);
    assert.deepEqual(await cells("orders-body"), ["AAPL  240119C00150000 OPT"]);

    // The option's row: its type goes along, and the native side refuses it. The stock's row:
    // priced for a sell of the long stock, not for a buy of the short option listed first.
    const cases = [
      [
        1,
        { price: 187.5, priceSide: "BUY", securityType: "OPT" },
        { error: "Not a stock, use TWS" },
        "Close error: Not a stock, use TWS",
      ],
      [2, { price: 187.45, priceSide: "SELL", securityType: "STK" }, { value: null }, "Closed AAPL"],
    ];
    for (const [row, args, outcome, status] of cases) {
      await page.page.click(`#positions-body tr:nth-child(${row}) button.btn-close`);
      assert.deepEqual((await page.calls()).at(-1), ["close_symbol_position", { symbol: "AAPL", fraction: 1, ...args }]);
      await page.settle("close_symbol_position", outcome);
      assert.equal(await page.text("ob-status"), status);
    }
  } finally {
    await page.close();
  }
});

test("a share of another listing shows its currency, a Close names its row's contract, every label reads whole", async () => {
  const page = await openPage({ replies: { close_symbol_position: { hold: true } } });
  try {
    await page.emit("connection-status", CONNECTED);
    await page.dismissSplash();
    // TWS lists a share held in CAD on Toronto, and a written call, under the symbol of the
    // US listing, here both ahead of it.
    const call = { securityType: "OPT", localSymbol: "AAPL  270115C00150000", contractId: 700001 };
    const home = { securityType: "STK", localSymbol: "AAPL", contractId: 38709539, exchange: "TSE", currency: "CAD" };
    const us = { securityType: "STK", localSymbol: "AAPL", contractId: 265598, exchange: "NASDAQ", currency: "USD" };
    const held = (quantity, contract) => ({ symbol: "AAPL", positionKey: { positionCode: "AAPL" }, quantity, contract });
    await page.emit("state-update", {
      state: {
        positions: [held(-5, call), held(200, home), held(100, us)],
        orders: [
          { ...working("9001", 3.1), side: "SELL", contract: call },
          { ...working("9002", 171.5), side: "SELL", contract: { ...home, exchange: "SMART" } },
          { ...working("9003", 187.5), side: "SELL", contract: { ...us, exchange: "SMART" } },
        ],
        prices: STATE_UPDATE.state.prices,
      },
    });
    const cells = async (bodyId) => (await tableRows(page, bodyId)).map((row) => row.cells[0]);
    assert.deepEqual(await cells("positions-body"), ["AAPL  270115C00150000 OPT", "AAPL CAD", "AAPL"]);
    assert.deepEqual((await cells("orders-body")).sort(), ["AAPL", "AAPL  270115C00150000 OPT", "AAPL CAD"]);

    // Every row's Close names its contract; the US stock's is priced for a sell of its own 100,
    // not from the short option or the CAD share listed first.
    const cases = [
      [1, { price: 187.5, priceSide: "BUY", securityType: "OPT", contractId: 700001 }, "Not a stock, use TWS"],
      [2, { price: 187.5, priceSide: "BUY", securityType: "STK", contractId: 38709539 }, "Held in CAD, use TWS"],
      [3, { price: 187.45, priceSide: "SELL", securityType: "STK", contractId: 265598 }, null],
    ];
    for (const [row, args, refusal] of cases) {
      await page.page.click(`#positions-body tr:nth-child(${row}) button.btn-close`);
      assert.deepEqual((await page.calls()).at(-1), ["close_symbol_position", { symbol: "AAPL", fraction: 1, ...args }]);
      await page.settle("close_symbol_position", refusal ? { error: refusal } : { value: null });
      assert.equal(await page.text("ob-status"), refusal ? "Close error: " + refusal : "Closed AAPL");
    }

    // In the smallest window and the default one, each label reads whole in the height of one
    // row, and an order's status beside it too.
    for (const width of [900, 1000]) {
      await page.page.setViewportSize({ width, height: 620 });
      const shown = await page.run(() =>
        ["positions-body", "orders-body"].map((id) =>
          [...document.getElementById(id).rows].map((row) => {
            const cut = (cell) => cell.scrollWidth > cell.clientWidth || cell.scrollHeight > cell.clientHeight;
            const status = id === "orders-body" ? row.cells[7] : null;
            return [row.getBoundingClientRect().height, cut(row.cells[0]), status ? cut(status) : false];
          }),
        ),
      );
      for (const rows of shown) {
        assert.deepEqual(
          rows.map(([, labelCut, statusCut]) => [labelCut, statusCut]),
          rows.map(() => [false, false]),
          `${width} px`,
        );
        assert.equal(new Set(rows.map(([height]) => height)).size, 1, `${width} px: one row height`);
      }
    }
  } finally {
    await page.close();
  }
});

test("one Close or Cancel per row while its call is out, through redraws, until it settles", async () => {
  const page = await openPage({ replies: { close_symbol_position: { hold: true }, cancel_order: { hold: true } } });
  try {
    await page.emit("connection-status", CONNECTED);
    await page.dismissSplash();
    const positions = (cost) => [
      { symbol: "AAPL", quantity: 100, cost },
      { symbol: "TSLA", quantity: -20 },
    ];
    await page.emit("state-update", { state: { positions: positions(1), orders: [working("CH-1", 1), working("CH-2", 2)] } });
    const sent = async (command) => (await page.calls()).filter(([called]) => called === command).length;
    // The rows whose button is disabled, by row key.
    const disabled = (body) =>
      page.run((id) => [...document.querySelectorAll(`#${id} button:disabled`)].map((button) => button.dataset.row), body);
    const closeButton = (symbol) => `#positions-body button.btn-close[data-row="${symbol}"]`;
    const cancelButton = (chain) => `#orders-body button.btn-cancel[data-row="${chain}"]`;

    // A double click sends one close; the other row's Close still works.
    await page.page.dblclick(closeButton("AAPL"));
    await page.page.click(closeButton("AAPL"), { force: true });
    assert.equal(await sent("close_symbol_position"), 1);
    assert.deepEqual(await disabled("positions-body"), ["AAPL"]);
    await page.page.click(closeButton("TSLA"));
    assert.equal(await sent("close_symbol_position"), 2);
    // A redraw of the row while its close is out keeps the button disabled.
    await page.emit("state-update", { state: { positions: positions(2) } });
    assert.deepEqual(await disabled("positions-body"), ["AAPL", "TSLA"]);
    await page.settle("close_symbol_position", { error: "Broker busy" });
    assert.equal(await page.text("ob-status"), "Close error: Broker busy");
    assert.deepEqual(await disabled("positions-body"), ["TSLA"]);
    await page.page.click(closeButton("AAPL"));
    assert.equal(await sent("close_symbol_position"), 3);

    // The same for Cancel, the order's row redrawn with a new status while its cancel is out.
    await page.page.dblclick(cancelButton("CH-1"));
    await page.page.click(cancelButton("CH-2"));
    assert.deepEqual(
      (await page.calls()).filter(([command]) => command === "cancel_order").map(([, args]) => args.orderChainId),
      ["CH-1", "CH-2"],
    );
    const cancelling = { ...working("CH-1", 1), status: "PENDING_CANCEL" };
    await page.emit("state-update", { state: { positions: positions(2), orders: [cancelling] } });
    assert.deepEqual(await disabled("orders-body"), ["CH-2", "CH-1"]);
    await page.settle("cancel_order", { value: null });
    assert.deepEqual(await disabled("orders-body"), ["CH-2"]);
    await page.page.click(cancelButton("CH-1"));
    assert.equal(await sent("cancel_order"), 3);

    // A close that settles while the table is emptied by a disconnect leaves no row disabled
    // for the next connection with the same positions.
    assert.deepEqual(await disabled("positions-body"), ["AAPL", "TSLA"]);
    await page.emit("connection-status", readFixture("connection_status_disconnected.json"));
    await page.settle("close_symbol_position", { value: null });
    await page.settle("close_symbol_position", { value: null });
    await page.emit("connection-status", CONNECTED);
    await page.emit("state-update", { state: { positions: positions(2) } });
    assert.deepEqual(await disabled("positions-body"), []);
  } finally {
    await page.close();
  }
});

test("disconnect empties both tables but keeps the session's orders for the next connection", async () => {
  const page = await openPage();
  try {
    await page.emit("connection-status", CONNECTED);
    await page.emit("state-update", STATE_UPDATE);
    await page.emit("connection-status", readFixture("connection_status_disconnected.json"));
    assert.deepEqual(
      await page.run(() => [
        document.getElementById("positions-body").rows.length,
        document.getElementById("orders-body").rows.length,
        sessionOrders.size,
      ]),
      [0, 0, 1],
    );
    await page.emit("connection-status", CONNECTED);
    await page.emit("state-update", { state: { orders: [] } });
    assert.equal((await tableRows(page, "orders-body")).length, 1);
  } finally {
    await page.close();
  }
});

test("markup in order and position texts is shown as text", async () => {
  const MARKUP = '<img src=x onerror="window.__injected=1">';
  const page = await openPage();
  try {
    await page.emit("state-update", {
      state: {
        positions: [{ symbol: MARKUP, quantity: 1 }],
        orders: [{ orderChainId: MARKUP, instrument: MARKUP, side: MARKUP, type: MARKUP, status: MARKUP }],
      },
    });
    const [position] = await tableRows(page, "positions-body");
    const [row] = await tableRows(page, "orders-body");
    assert.equal(position.cells[0], MARKUP);
    assert.deepEqual([row.cells[0], row.cells[1], row.cells[2], row.cells[7]], [MARKUP, MARKUP, MARKUP, MARKUP]);
    const injected = await page.run(() => [document.querySelectorAll("img").length, window.__injected ?? null]);
    assert.deepEqual(injected, [0, null]);
  } finally {
    await page.close();
  }
});
