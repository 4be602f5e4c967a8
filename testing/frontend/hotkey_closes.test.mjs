// A close from a key or the Close button: one at a time for a symbol, priced for the
// position the native close takes, and its status telling what it sent.
import assert from "node:assert/strict";
import { test } from "node:test";
import { IN_FLIGHT, STATE_UPDATE, blur, effectsOf, hotkeyPage, setField } from "./hotkey_page.mjs";

test("a close of a symbol still out takes no second close, from a key or the Close button", async () => {
  const page = await hotkeyPage({ replies: { close_symbol_position: { hold: true } } });
  try {
    const closes = (effects) => effects.calls.map(([, args]) => [args.symbol, args.fraction]);
    const aaplClose = "#positions-body button.btn-close[data-row='AAPL']";
    await setField(page, "ob-symbol", "aapl");
    const pressed = await effectsOf(page, async () => {
      await page.page.keyboard.press("Shift+KeyX");
      await page.page.keyboard.press("Shift+KeyX");
      await page.page.keyboard.press("Shift+KeyC");
      await page.page.click(aaplClose, { force: true });
    });
    assert.deepEqual(closes(pressed), [["AAPL", 1]]);
    assert.equal(await page.text("ob-status"), "Closing AAPL @ 187.5" + IN_FLIGHT);
    assert.equal(await page.run((selector) => document.querySelector(selector).disabled, aaplClose), true);

    // Another symbol closes meanwhile; once the first close failed, the next press sends.
    await setField(page, "ob-symbol", "TSLA");
    assert.deepEqual(closes(await effectsOf(page, () => page.page.keyboard.press("Shift+KeyX"))), [["TSLA", 1]]);
    await page.settle("close_symbol_position", { error: "SELL 100 AAPL working" });
    assert.equal(await page.text("ob-status"), "Error: SELL 100 AAPL working");
    await setField(page, "ob-symbol", "aapl");
    assert.deepEqual(closes(await effectsOf(page, () => page.page.keyboard.press("Shift+KeyC"))), [["AAPL", 0.5]]);
    await page.settle("close_symbol_position", { value: null });
    await page.settle("close_symbol_position", { value: null });

    // The Close button's close holds the close keys off the same way.
    const clicked = await effectsOf(page, async () => {
      await page.page.click(aaplClose);
      await blur(page);
      await page.page.keyboard.press("Shift+KeyX");
    });
    assert.deepEqual(closes(clicked), [["AAPL", 1]]);
    await page.settle("close_symbol_position", { value: null });
    assert.equal(await page.text("ob-status"), "Closed AAPL");
  } finally {
    await page.close();
  }
});

// The native close takes the first position whose symbol, else whose position code, is the
// upper-cased symbol: two positions of one symbol on opposite sides, or a position known by
// its code alone, are priced for that one's side, so the first press goes out. A long is
// closed by a sale priced from the ask.
test("a close is priced for the position the native close takes, from a key or the Close button", async () => {
  const page = await hotkeyPage();
  try {
    const msft = { symbol: "MSFT", bid: 410.1, ask: 410.3, last: 410.2, timestamp: null, volume: null };
    await page.emit("state-update", {
      state: {
        ...STATE_UPDATE.state,
        positions: [
          { symbol: "AAPL", positionKey: { positionCode: "AAPL" }, quantity: 100 },
          { symbol: "AAPL", positionKey: { positionCode: "AAPL-2" }, quantity: -50 },
          { symbol: null, positionKey: { positionCode: "MSFT" }, quantity: 100 },
          { symbol: "MSFT", positionKey: { positionCode: "MSFT-2" }, quantity: -5 },
        ],
        prices: { MSFT: msft },
      },
    });
    const closeButtons = (row) => `#positions-body button.btn-close[data-row='${row}']`;
    // how the close is asked for, and the symbol the order bar holds for a key
    const cases = [
      ["Shift+KeyX", "aapl", { symbol: "AAPL", fraction: 1, price: 187.5, priceSide: "SELL" }],
      ["Shift+KeyC", "msft", { symbol: "MSFT", fraction: 0.5, price: 410.3, priceSide: "SELL" }],
      [closeButtons("AAPL"), null, { symbol: "AAPL", fraction: 1, price: 187.45, priceSide: "SELL" }],
      [closeButtons("MSFT"), null, { symbol: "MSFT", fraction: 1, price: 410.25, priceSide: "SELL" }],
    ];
    for (const [ask, symbol, sent] of cases) {
      if (symbol) {
        await setField(page, "ob-symbol", symbol);
        await blur(page);
      }
      // Each row of the symbol closes the same position.
      const presses = symbol
        ? [() => page.page.keyboard.press(ask)]
        : [0, 1].map((row) => () => page.page.locator(ask).nth(row).click());
      for (const press of presses) {
        const asked = await effectsOf(page, press);
        assert.deepEqual(
          asked.calls.map(([, args]) => args),
          [sent],
          ask,
        );
      }
    }
  } finally {
    await page.close();
  }
});

test("a close that sent less than asked shows what it sent, from a key or the Close button", async () => {
  const page = await hotkeyPage({ replies: { close_symbol_position: { hold: true } } });
  try {
    const partial = { status: "SELL 50 AAPL sent, 50 working", reply: "Order 1001 placed" };
    const closeButton = () => page.page.click("#positions-body button.btn-close[data-row='AAPL']");
    // how the close is asked for, the reply, the status it leaves
    const cases = [
      ["Shift+KeyX", { value: partial }, partial.status],
      ["Shift+KeyC", { value: partial }, partial.status],
      [closeButton, { value: partial }, partial.status],
      ["Shift+KeyX", { value: "Order 1002 placed" }, "Closed AAPL"],
      ["Shift+KeyC", { value: "Order 1003 placed" }, "Closed half AAPL"],
      [closeButton, { value: "Order 1004 placed" }, "Closed AAPL"],
      // Only a text under "status" is a status: anything else is a broker's reply.
      ["Shift+KeyX", { value: { status: 50, reply: "Order 1005 placed" } }, "Closed AAPL"],
      [closeButton, { value: null }, "Closed AAPL"],
    ];
    for (const [ask, reply, status] of cases) {
      await setField(page, "ob-symbol", "aapl");
      await blur(page);
      const asked = await effectsOf(page, () => (typeof ask === "string" ? page.page.keyboard.press(ask) : ask()));
      assert.equal(asked.calls.length, 1, String(ask));
      await page.settle("close_symbol_position", reply);
      assert.equal(await page.text("ob-status"), status, JSON.stringify(reply));
    }
  } finally {
    await page.close();
  }
});
