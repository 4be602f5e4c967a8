// A long orders table: few rows laid out however many orders there are, the keys and the
// wheel reaching every order, the view and the focus staying where the trader left them as
// orders arrive, and the title and header above the rows at every scroll.
import assert from "node:assert/strict";
import { test } from "node:test";
import { connectedPage, order, showOrders } from "./orders_page.mjs";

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
