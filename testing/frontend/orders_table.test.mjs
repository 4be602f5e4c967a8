// The orders table across states: rows of orders that did not change stay the elements they
// were, new and changed orders go in at their places, and the keyboard focus stays on its
// row. (The table compared with a fresh draw is in orders_fresh_draw and
// orders_random_states, a long table's scrolling in orders_scrolling.)
import assert from "node:assert/strict";
import { test } from "node:test";
import { at, connectedPage, filled, order, showOrders } from "./orders_page.mjs";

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
