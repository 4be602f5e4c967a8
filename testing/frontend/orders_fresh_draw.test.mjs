// The orders table after hand-made sequences of states, and with ties as every state gives
// them, is the one a fresh page draws from the session's orders in one state. (Random
// sequences are in orders_random_states.)
import assert from "node:assert/strict";
import { test } from "node:test";
import { at, checkSequences, connectedPage, filled, order, ordersTable, showOrders } from "./orders_page.mjs";

// ---------------------------------------------------------------- equal to a fresh draw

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
  ];
  await checkSequences(sequences);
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
