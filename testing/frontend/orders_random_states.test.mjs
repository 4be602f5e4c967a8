// Random sessions of dxTrade lists and IBKR reports: after each state the orders table is
// the one a fresh page draws from the session's orders in one state.
import { test } from "node:test";
import { at, checkSequences } from "./orders_page.mjs";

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

test("after random sequences of states the orders table is the one drawn afresh from the session's orders", async () => {
  await checkSequences([
    ["random dxTrade lists", randomSession(61, 60, true)],
    ["random IBKR reports", randomSession(43, 80, false)],
  ]);
});
