// Trading hotkeys pressed on the keyboard: key texts, every action's texts and native calls,
// held keys. The functions of the order bar, the dialog and the locate pane are replaced by
// recorders: what they do is theirs to test, that the keys reach them is tested here.
// (Closes from a key are tested in hotkey_closes, application keys in app_keys, the hotkey
// splash in splash.)
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage } from "./page_harness.mjs";
import { DEFAULT_BINDINGS, IN_FLIGHT, MODIFIERS, effectsOf, hotkeyPage, setField } from "./hotkey_page.mjs";

test("key texts: modifiers in order, ASCII letters upper-cased, a bare modifier gives none", async () => {
  const page = await openPage();
  try {
    await page.dismissSplash();
    await page.run(() => {
      window.keyTexts = [];
      document.addEventListener("keydown", (event) => window.keyTexts.push([event.key, normalizeKeyEvent(event)]));
    });
    const pressed = [
      ["Shift+Digit1", "Shift+!"],
      ["Alt+Digit1", "Alt+1"],
      ["Control+KeyW", "Ctrl+W"],
      ["KeyC", "C"],
      ["Shift+KeyC", "Shift+C"],
      ["Control+Alt+Shift+KeyX", "Ctrl+Alt+Shift+X"],
      ["Meta+KeyA", "A"],
      ["Escape", "Escape"],
      ["Shift+Enter", "Shift+Enter"],
      ["Shift+Slash", "Shift+?"],
    ];
    for (const [keys] of pressed) await page.page.keyboard.press(keys);
    const texts = await page.run(() => window.keyTexts);
    assert.deepEqual(
      texts.filter(([key]) => !MODIFIERS.includes(key)).map(([, text]) => text),
      pressed.map(([, text]) => text),
    );
    // Each modifier went down on its own first.
    const bare = texts.filter(([key]) => MODIFIERS.includes(key));
    assert.deepEqual(new Set(bare.map(([key]) => key)), new Set(MODIFIERS));
    assert.ok(bare.every(([, text]) => text === null));

    // What other keyboards and Caps Lock put in the key value.
    const events = [
      [{ key: "C" }, "C"],
      [{ key: "é" }, "é"],
      [{ key: "É", shiftKey: true }, "Shift+É"],
      [{ key: "ß", altKey: true }, "Alt+ß"],
      [{ key: "z", ctrlKey: true, metaKey: true }, "Ctrl+Z"],
      [{ key: "F5" }, "F5"],
    ];
    const eventTexts = await page.run(
      (list) => list.map(([init]) => normalizeKeyEvent(new KeyboardEvent("keydown", init))),
      events,
    );
    assert.deepEqual(
      eventTexts,
      events.map(([, text]) => text),
    );
  } finally {
    await page.close();
  }
});

test("the default bindings send their orders from the keyboard", async () => {
  const page = await hotkeyPage();
  try {
    await setField(page, "ob-symbol", "aapl");
    const buy = await effectsOf(page, () => page.page.keyboard.press("Shift+Digit1"));
    assert.deepEqual(buy.calls, [
      ["place_order", { symbol: "AAPL", side: "BUY", orderType: "LIMIT", quantity: 1, price: 187.45, tif: "DAY" }],
    ]);
    assert.deepEqual(buy.suppressed, [true]);
    assert.equal(await page.text("ob-status"), "Bought 1 AAPL @ 187.45");

    const sell = await effectsOf(page, () => page.page.keyboard.press("Alt+Digit2"));
    assert.deepEqual(sell.calls, [
      ["place_order", { symbol: "AAPL", side: "SELL", orderType: "LIMIT", quantity: 2, price: 187.45, tif: "DAY" }],
    ]);

    const close = await effectsOf(page, () => page.page.keyboard.press("Shift+KeyX"));
    assert.deepEqual(close.calls, [["close_symbol_position", { symbol: "AAPL", fraction: 1, price: 187.5, priceSide: "SELL" }]]);
    assert.equal(await page.text("ob-status"), "Closed AAPL");
  } finally {
    await page.close();
  }
});

test("every action: its status while the call is out, the call, and the texts of its outcome", async () => {
  const XYZ = { symbol: "XYZ", bid: 1.005, ask: 10.1, last: 5 };
  const cases = [
    {
      name: "limit buy at the bid, numbers in their shortest form",
      binding: { action: "limit_buy", quantity: 2.0, price_offset: null },
      symbol: " xyz ",
      command: "place_order",
      args: { symbol: "XYZ", side: "BUY", orderType: "LIMIT", quantity: 2, price: 1, tif: "DAY" },
      doing: "Buying 2 XYZ @ 1" + IN_FLIGHT,
      done: "Bought 2 XYZ @ 1",
    },
    {
      name: "limit sell at the ask less the offset, rounded to cents",
      binding: { action: "limit_sell", quantity: 1.0, price_offset: 0.05 },
      command: "place_order",
      args: { symbol: "XYZ", side: "SELL", orderType: "LIMIT", quantity: 1, price: 10.05, tif: "DAY" },
      doing: "Selling 1 XYZ @ 10.05" + IN_FLIGHT,
      done: "Sold 1 XYZ @ 10.05",
    },
    {
      name: "limit buy without a quantity takes the order bar's",
      binding: { action: "limit_buy", quantity: null, price_offset: 1 },
      quantityField: "0.5",
      command: "place_order",
      args: { symbol: "XYZ", side: "BUY", orderType: "LIMIT", quantity: 0.5, price: 2.01, tif: "DAY" },
      doing: "Buying 0.5 XYZ @ 2.01" + IN_FLIGHT,
      done: "Bought 0.5 XYZ @ 2.01",
    },
    {
      name: "market buy sends no price",
      binding: { action: "market_buy", quantity: 3.0, price_offset: 0.05 },
      command: "place_order",
      args: { symbol: "XYZ", side: "BUY", orderType: "MARKET", quantity: 3, price: null, tif: "DAY" },
      doing: "Buying 3 XYZ" + IN_FLIGHT,
      done: "Bought 3 XYZ",
    },
    {
      name: "market sell with a binding quantity of 0 takes the order bar's",
      binding: { action: "market_sell", quantity: 0, price_offset: null },
      quantityField: "7",
      command: "place_order",
      args: { symbol: "XYZ", side: "SELL", orderType: "MARKET", quantity: 7, price: null, tif: "DAY" },
      doing: "Selling 7 XYZ" + IN_FLIGHT,
      done: "Sold 7 XYZ",
    },
    {
      name: "close of a long position is priced at the ask",
      binding: { action: "close_position", quantity: null, price_offset: null },
      symbol: "AAPL",
      command: "close_symbol_position",
      args: { symbol: "AAPL", fraction: 1, price: 187.5, priceSide: "SELL" },
      doing: "Closing AAPL @ 187.5" + IN_FLIGHT,
      done: "Closed AAPL",
    },
    {
      name: "half close of a short position is priced at the bid plus the offset",
      binding: { action: "close_half", quantity: 5.0, price_offset: 0.1 },
      symbol: "TSLA",
      quote: { symbol: "TSLA", bid: 250.2, ask: 250.4, last: 250.3 },
      command: "close_symbol_position",
      args: { symbol: "TSLA", fraction: 0.5, price: 250.3, priceSide: "BUY" },
      doing: "Closing half TSLA @ 250.3" + IN_FLIGHT,
      done: "Closed half TSLA",
    },
    {
      name: "close with no position shown is priced as a buy and says so",
      binding: { action: "close_position", quantity: null, price_offset: null },
      command: "close_symbol_position",
      args: { symbol: "XYZ", fraction: 1, price: 1, priceSide: "BUY" },
      doing: "Closing XYZ @ 1" + IN_FLIGHT,
      done: "Closed XYZ",
    },
    {
      name: "close without a quote goes out without a price",
      binding: { action: "close_position", quantity: null, price_offset: 0.05 },
      symbol: "QQQ",
      command: "close_symbol_position",
      args: { symbol: "QQQ", fraction: 1, price: null, priceSide: "BUY" },
      doing: "Closing QQQ" + IN_FLIGHT,
      done: "Closed QQQ",
    },
  ];
  const page = await hotkeyPage({
    replies: { place_order: { hold: true }, close_symbol_position: { hold: true } },
  });
  try {
    await page.run((quote) => currentPrices.set("XYZ", quote), XYZ);
    await page.run(() => (document.getElementById("ob-tif").value = "GTC"));
    for (const outcome of [{ value: "ok" }, { error: "No position found for XYZ" }]) {
      for (const c of cases) {
        await setField(page, "ob-symbol", c.symbol ?? "XYZ");
        await setField(page, "ob-qty", c.quantityField ?? "");
        if (c.quote) await page.run((quote) => currentPrices.set(quote.symbol, quote), c.quote);
        const effects = await effectsOf(page, () => page.run((binding) => void dispatchHotkey(binding), c.binding));
        assert.deepEqual(effects.calls, [[c.command, c.args]], c.name);
        assert.equal(await page.text("ob-status"), c.doing, c.name);
        await page.settle(c.command, outcome);
        const ended = "value" in outcome ? c.done : "Error: " + outcome.error;
        assert.equal(await page.text("ob-status"), ended, c.name);
        // The order bar's fields are left as they were.
        const fields = await page.run(() =>
          ["ob-qty", "ob-tif", "ob-price"].map((id) => document.getElementById(id).value),
        );
        assert.deepEqual(fields, [c.quantityField ?? "", "GTC", ""], c.name);
      }
    }
  } finally {
    await page.close();
  }
});

test("missing inputs and unknown actions stop before any native call", async () => {
  const cases = [
    ["limit_buy", { quantity: 1.0 }, "", "1", true, "Enter symbol first"],
    ["limit_buy", { quantity: 1.0 }, "   ", "1", true, "Enter symbol first"],
    ["limit_buy", { quantity: 1.0 }, "AAPL", "1", false, "Not connected"],
    ["close_position", {}, "AAPL", "", false, "Not connected"],
    ["limit_buy", { quantity: null }, "AAPL", "", true, "No quantity"],
    ["market_sell", { quantity: null }, "AAPL", "-2", true, "No quantity"],
    ["limit_sell", { quantity: -1.0 }, "AAPL", "5", true, "No quantity"],
    ["limit_buy", { quantity: 1.0 }, "NOQUOTE", "1", true, "No price data"],
    ["scalp", { quantity: 1.0 }, "AAPL", "1", true, "Unknown action: scalp"],
    ["toString", { quantity: 1.0 }, "AAPL", "1", true, "Unknown action: toString"],
  ];
  const pages = { true: await hotkeyPage(), false: await hotkeyPage({ isConnected: false }) };
  try {
    for (const [action, fields, symbol, quantity, isConnected, status] of cases) {
      const page = pages[isConnected];
      await setField(page, "ob-symbol", symbol);
      await setField(page, "ob-qty", quantity);
      const binding = { key: "H", action, quantity: null, price_offset: null, ...fields };
      const effects = await effectsOf(page, () => page.run((b) => dispatchHotkey(b), binding));
      assert.deepEqual(effects.calls, [], action + " " + status);
      assert.equal(await page.text("ob-status"), status, action);
    }
  } finally {
    await pages.true.close();
    await pages.false.close();
  }
});

test("the buying-power actions fill the quantity through the order bar, with no native call", async () => {
  const page = await hotkeyPage({
    bindings: [
      { key: "Shift+H", action: "fill_half_bp", quantity: null, price_offset: null },
      { key: "Shift+F", action: "fill_full_bp", quantity: null, price_offset: null },
    ],
  });
  try {
    await setField(page, "ob-symbol", "AAPL");
    const effects = await effectsOf(page, async () => {
      await page.page.keyboard.press("Shift+KeyH");
      await page.page.keyboard.press("Shift+KeyF");
    });
    assert.deepEqual(effects.calls, []);
    assert.deepEqual(effects.recorded, [
      ["fillQtyFromBP", 0.5],
      ["fillQtyFromBP", 1],
    ]);
  } finally {
    await page.close();
  }
});

test("a held key sends one order; each distinct press sends its own", async () => {
  const page = await hotkeyPage({
    bindings: [...DEFAULT_BINDINGS, { key: "T", action: "market_buy", quantity: 1.0, price_offset: null }],
  });
  try {
    await setField(page, "ob-symbol", "AAPL");
    const held = await effectsOf(page, async () => {
      await page.page.keyboard.down("Shift");
      // The second and third key-downs without a key-up are auto-repeats (repeat true).
      for (let i = 0; i < 3; i++) await page.page.keyboard.down("Digit1");
      await page.page.keyboard.up("Digit1");
      await page.page.keyboard.up("Shift");
    });
    assert.equal(held.calls.length, 1);
    // The repeats are taken by the binding all the same: no default action, no app key.
    assert.deepEqual(held.suppressed, [true, true, true]);

    const presses = await effectsOf(page, async () => {
      await page.page.keyboard.press("Shift+Digit1");
      await page.page.keyboard.press("Shift+Digit1");
    });
    assert.equal(presses.calls.length, 2);

    // Holding a letter bound as a hotkey never falls through to its application key.
    const letter = await effectsOf(page, async () => {
      for (let i = 0; i < 3; i++) await page.page.keyboard.down("KeyT");
      await page.page.keyboard.up("KeyT");
    });
    assert.deepEqual(
      letter.calls.map(([command, args]) => [command, args.orderType]),
      [["place_order", "MARKET"]],
    );
    assert.deepEqual(letter.recorded, []);
  } finally {
    await page.close();
  }
});
