// The orders table's page: orders as the native side reports them, and the table as the
// trader sees it. Shared by the orders table's test files.
import assert from "node:assert/strict";
import { openPage, readFixture } from "./page_harness.mjs";

const CONNECTED = readFixture("connection_status_connected.json");
const DISCONNECTED = readFixture("connection_status_disconnected.json");

const twoDigits = (value) => String(value).padStart(2, "0");
export const at = (seconds) => `2026-03-02T14:${twoDigits(Math.floor(seconds / 60))}:${twoDigits(seconds % 60)}Z`;

// A working order of AAPL placed at `seconds`; the Type column carries its id, so each row
// can be told by it.
export const order = (id, seconds, more = {}) => ({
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

export const filled = (id, seconds, positionEffect, side, quantity, price, more = {}) =>
  order(id, seconds, {
    side,
    status: "FILLED",
    quantity,
    averagePrice: price,
    filledQuantity: quantity,
    legs: [{ positionEffect }],
    ...more,
  });

export async function connectedPage() {
  const page = await openPage();
  await page.emit("connection-status", CONNECTED);
  await page.dismissSplash();
  return page;
}

export const showOrders = (page, orders) => page.emit("state-update", { state: { orders } });

// The orders table as the trader sees it.
export function ordersTable(page) {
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

// Runs each named sequence of steps on a page of its own, a fresh draw after each state
// coming from one reference page.
export async function checkSequences(sequences) {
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
}
