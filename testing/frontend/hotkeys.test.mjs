// Trading hotkeys and application keys pressed on the keyboard, the handler's order of
// checks, every action's texts and native calls, and the hotkey splash on the page's clock.
// The functions of the order bar, the dialog and the locate pane are replaced by recorders:
// what they do is theirs to test, that the keys reach them is tested here.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage, readFixture } from "./page_harness.mjs";

// A hotkey order in flight, as the order bar writes it ("Sending...").
const IN_FLIGHT = "...";
const CONNECTED = readFixture("connection_status_connected.json");
const STATE_UPDATE = readFixture("state_update.json");

// What get_hotkeys gives for a configuration file that names no hotkeys.
const DEFAULT_BINDINGS = [
  { key: "Shift+!", action: "limit_buy", quantity: 1.0, price_offset: null },
  { key: "Shift+@", action: "limit_buy", quantity: 2.0, price_offset: null },
  { key: "Alt+1", action: "limit_sell", quantity: 1.0, price_offset: 0.05 },
  { key: "Alt+2", action: "limit_sell", quantity: 2.0, price_offset: 0.05 },
  { key: "Shift+C", action: "close_half", quantity: null, price_offset: null },
  { key: "Shift+X", action: "close_position", quantity: null, price_offset: null },
];

const MODIFIERS = ["Shift", "Control", "Alt", "Meta"];

const RECORDED = [
  "openConfigModal",
  "closeConfigModal",
  "setOrderSide",
  "autoFillPrice",
  "fillQtyFromBP",
  "toggleLocatePane",
  "handleConnect",
  "handleDisconnect",
  "handleRefresh",
  "cycleTheme",
  "showSplash",
];

// Replaces the page's functions named in RECORDED by recorders (showSplash and cycleTheme
// keep working), and notes for every key press but a modifier's whether its default action
// was suppressed.
function recordCalls(page) {
  return page.run(([names, modifiers]) => {
    window.recorded = [];
    for (const name of names) {
      const original = window[name];
      const passOn = name === "showSplash" || name === "cycleTheme";
      window[name] = (...args) => {
        window.recorded.push([name, ...args]);
        return passOn ? original(...args) : undefined;
      };
    }
    window.suppressed = [];
    window.addEventListener("keydown", (event) => {
      if (!modifiers.includes(event.key)) window.suppressed.push(event.defaultPrevented);
    });
  }, [RECORDED, MODIFIERS]);
}

// The page with `bindings` loaded, connected (or not) with the fixture state drawn, the
// splash gone and the recorders in place.
async function hotkeyPage({ bindings = DEFAULT_BINDINGS, isConnected = true, replies = {} } = {}) {
  const page = await openPage({ replies: { get_hotkeys: { value: bindings }, ...replies } });
  if (isConnected) await page.emit("connection-status", CONNECTED);
  await page.emit("state-update", STATE_UPDATE);
  await page.dismissSplash();
  await recordCalls(page);
  return page;
}

// The native calls and recorded functions that `act` caused, and the suppressed flags of
// its key presses.
async function effectsOf(page, act) {
  const before = await page.run(() => [window.__mock.calls.length, window.recorded.length, window.suppressed.length]);
  await act();
  await page.idle();
  return page.run(
    ([calls, recorded, suppressed]) => ({
      calls: window.__mock.calls.slice(calls).filter(([command]) => command !== "save_theme"),
      recorded: window.recorded.slice(recorded),
      suppressed: window.suppressed.slice(suppressed),
    }),
    before,
  );
}

function setField(page, id, value) {
  return page.run(([fieldId, text]) => (document.getElementById(fieldId).value = text), [id, value]);
}

function focus(page, id) {
  return page.run((elementId) => document.getElementById(elementId).focus(), id);
}

function blur(page) {
  return page.run(() => document.activeElement?.blur());
}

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

test("application keys: each acts only in its connection state, on the exact key value", async () => {
  // key, connected, what it calls, whether its default action is suppressed
  const cases = [
    ["Shift+Slash", false, [["showSplash"]], true],
    ["KeyT", false, [["cycleTheme"]], true],
    ["KeyT", true, [["cycleTheme"]], true],
    ["KeyC", false, [["handleConnect"]], false],
    ["KeyC", true, [], false],
    ["KeyD", true, [["handleDisconnect"]], false],
    ["KeyD", false, [], false],
    [
      "KeyB",
      true,
      [
        ["setOrderSide", "BUY"],
        ["autoFillPrice", "BUY"],
      ],
      true,
    ],
    [
      "KeyS",
      true,
      [
        ["setOrderSide", "SELL"],
        ["autoFillPrice", "SELL"],
      ],
      true,
    ],
    ["KeyB", false, [], false],
    ["KeyL", true, [["toggleLocatePane"]], true],
    ["KeyL", false, [], false],
    ["KeyR", true, [["handleRefresh"]], true],
    ["KeyR", false, [], false],
    // Shift (and Caps Lock, which gives the same key value) turns the letters off.
    ["Shift+KeyT", true, [], false],
    ["Shift+KeyR", true, [], false],
    ["KeyX", true, [], false],
  ];
  const pages = {
    true: await hotkeyPage({ bindings: [] }),
    false: await hotkeyPage({ bindings: [], isConnected: false }),
  };
  try {
    for (const [keys, isConnected, recorded, suppressed] of cases) {
      const page = pages[isConnected];
      const effects = await effectsOf(page, () => page.page.keyboard.press(keys));
      assert.deepEqual(effects.recorded, recorded, keys + " connected " + isConnected);
      assert.deepEqual(effects.suppressed, [suppressed], keys);
      // After b or s the symbol field has the focus, so typing goes there.
      const focused = await page.run(() => document.activeElement.id);
      if (keys === "KeyB" || keys === "KeyS") {
        assert.equal(focused, isConnected ? "ob-symbol" : "", keys);
        await blur(page);
      }
      await page.run(() => dismissSplash());
      await page.page.clock.runFor(300);
    }
    // The typed letter is not left behind in the symbol field.
    assert.equal(await pages.true.run(() => document.getElementById("ob-symbol").value), "");
    // Caps Lock gives the key value "T" without Shift: no theme change.
    const capsLock = await effectsOf(pages.true, () => pages.true.page.keyboard.press("T"));
    assert.deepEqual(capsLock.recorded, []);
  } finally {
    await pages.true.close();
    await pages.false.close();
  }
});

test("bindings win over application keys; Escape and Ctrl+w are never bindings", async () => {
  const bound = (key) => ({ key, action: "market_buy", quantity: 1.0, price_offset: null });
  const page = await hotkeyPage({
    bindings: ["T", "C", "B", "L", "R", "Shift+?", "Escape", "Ctrl+W", "Ctrl+Shift+W", "Shift+c"].map(bound),
  });
  try {
    await setField(page, "ob-symbol", "AAPL");
    const cases = [
      ["KeyT", 1, []],
      ["KeyC", 1, []],
      ["KeyB", 1, []],
      ["KeyL", 1, []],
      ["KeyR", 1, []],
      ["Shift+Slash", 1, []],
      ["Control+Shift+KeyW", 1, []],
      // Never matched: a lower-case letter in a binding's key text.
      ["Shift+KeyC", 0, []],
      ["Escape", 0, [["openConfigModal"]]],
      ["Control+KeyW", 0, []],
    ];
    for (const [keys, orders, recorded] of cases) {
      const effects = await effectsOf(page, () => page.page.keyboard.press(keys));
      const commands = effects.calls.map(([command]) => command);
      assert.equal(commands.filter((command) => command === "place_order").length, orders, keys);
      assert.deepEqual(effects.recorded, recorded, keys);
    }
    assert.deepEqual(
      (await page.commands()).filter((command) => command === "close_window"),
      ["close_window"],
    );
  } finally {
    await page.close();
  }
});

test("the order of checks: Escape and Ctrl+w first, then the dialog, then a focused field", async () => {
  const page = await hotkeyPage({ replies: { close_window: { error: "no window" } } });
  try {
    await setField(page, "ob-symbol", "AAPL");
    const press = (keys) => effectsOf(page, () => page.page.keyboard.press(keys));
    const summary = (effects) => [effects.calls.map(([command]) => command), effects.recorded, effects.suppressed];

    // In a field: Escape toggles the dialog and Ctrl+w closes the window (its failure is
    // ignored); hotkeys and application keys are typed.
    for (const field of ["ob-symbol", "ob-qty", "ob-type"]) {
      await focus(page, field);
      assert.deepEqual(summary(await press("Escape")), [[], [["openConfigModal"]], [true]], field);
      assert.deepEqual(summary(await press("Control+KeyW")), [["close_window"], [], [true]], field);
      assert.deepEqual(summary(await press("Shift+Digit1")), [[], [], [false]], field);
      assert.deepEqual(summary(await press("KeyR")), [[], [], [false]], field);
    }
    assert.equal(await page.run(() => document.getElementById("ob-symbol").value), "AAPL!r");
    await setField(page, "ob-symbol", "AAPL");

    // A focused button does not count as a field.
    await focus(page, "ob-send");
    assert.deepEqual(summary(await press("Shift+Digit1")), [["place_order"], [], [true]]);
    await blur(page);

    // With the dialog open, Escape closes it and nothing else acts but Ctrl+w.
    await page.run(() => (configModalOpen = true));
    assert.deepEqual(summary(await press("Escape")), [[], [["closeConfigModal"]], [true]]);
    assert.deepEqual(summary(await press("Shift+Digit1")), [[], [], [false]]);
    assert.deepEqual(summary(await press("KeyT")), [[], [], [false]]);
    assert.deepEqual(summary(await press("Shift+Slash")), [[], [], [false]]);
    assert.deepEqual(summary(await press("Control+KeyW")), [["close_window"], [], [true]]);
    await page.run(() => (configModalOpen = false));
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});

test("trading keys while disconnected or without a symbol say why", async () => {
  const page = await hotkeyPage({ isConnected: false });
  try {
    await page.page.keyboard.press("Shift+Digit1");
    assert.equal(await page.text("ob-status"), "Enter symbol first");
    await setField(page, "ob-symbol", "AAPL");
    await page.page.keyboard.press("Shift+Digit1");
    assert.equal(await page.text("ob-status"), "Not connected");
    assert.ok(!(await page.commands()).includes("place_order"));
  } finally {
    await page.close();
  }
});

function splashView(page) {
  return page.run(() => {
    const splash = document.getElementById("hotkey-splash");
    const rows = (id) =>
      [...document.getElementById(id).children].map((row) =>
        row.className === "splash-row"
          ? [...row.children].map((cell) => cell.className + ":" + cell.textContent)
          : row.className + ":" + row.textContent,
      );
    return {
      display: splash.style.display,
      fading: splash.classList.contains("fade-out"),
      open: splashOpen,
      app: rows("splash-app-keys"),
      trading: rows("splash-trade-keys"),
    };
  });
}

test("splash: both columns, bindings in their order with labels and quantities", async () => {
  const page = await openPage({
    replies: {
      get_hotkeys: {
        value: [
          ...DEFAULT_BINDINGS,
          { key: "Shift+F", action: "fill_full_bp", quantity: 0, price_offset: null },
          { key: "Shift+M", action: "market_sell", quantity: 2.5, price_offset: null },
          { key: "Shift+Q", action: "scalp", quantity: 3.0, price_offset: null },
          // Replaces the first binding's content and keeps its place.
          { key: "Shift+!", action: "limit_buy", quantity: 100.0, price_offset: 0.01 },
        ],
      },
    },
  });
  try {
    const view = await splashView(page);
    assert.equal(view.display, "flex");
    assert.equal(view.open, true);
    const row = (key, action) => ["splash-key:" + key, "splash-action:" + action];
    assert.deepEqual(view.app, [
      "splash-col-title:App",
      row("Esc", "Config"),
      row("c", "Connect"),
      row("d", "Disconnect"),
      row("b", "Buy mode"),
      row("s", "Sell mode"),
      row("l", "Locate pane"),
      row("r", "Refresh"),
      row("t", "Cycle theme"),
      row("?", "This screen"),
    ]);
    assert.deepEqual(view.trading, [
      "splash-col-title:Trading",
      row("Shift+!", "Limit Buy (100)"),
      row("Shift+@", "Limit Buy (2)"),
      row("Alt+1", "Limit Sell (1)"),
      row("Alt+2", "Limit Sell (2)"),
      row("Shift+C", "Close Half"),
      row("Shift+X", "Close Position"),
      row("Shift+F", "100% Buying Power"),
      row("Shift+M", "Market Sell (2.5)"),
      row("Shift+Q", "scalp (3)"),
    ]);

    const empty = await openPage();
    try {
      const emptyView = await splashView(empty);
      assert.deepEqual(emptyView.trading.slice(1).flat().join("|"), "splash-key:No hotkeys configured|splash-action:");
    } finally {
      await empty.close();
    }
  } finally {
    await page.close();
  }
});

test("splash: keys in its first 50 ms do nothing, the next one only dismisses it", async () => {
  const page = await openPage();
  try {
    await recordCalls(page);
    await page.page.keyboard.press("KeyT");
    await page.page.clock.runFor(49);
    await page.page.keyboard.press("Escape");
    assert.equal((await splashView(page)).open, true);
    await page.page.clock.runFor(1);
    const dismissing = await effectsOf(page, () => page.page.keyboard.press("Escape"));
    assert.deepEqual(dismissing.recorded, []);
    assert.deepEqual(dismissing.suppressed, [true]);
    assert.deepEqual(await splashView(page).then(({ display, fading, open }) => [display, fading, open]), [
      "flex",
      true,
      false,
    ]);
    // Keys act normally from the start of the fade.
    const during = await effectsOf(page, () => page.page.keyboard.press("KeyT"));
    assert.deepEqual(during.recorded, [["cycleTheme"]]);
    await page.page.clock.runFor(300);
    assert.deepEqual(await splashView(page).then(({ display, fading }) => [display, fading]), ["none", false]);
    // The dismissing handler is gone with the splash.
    const after = await effectsOf(page, () => page.page.keyboard.press("KeyT"));
    assert.deepEqual(after.recorded, [["cycleTheme"]]);
    assert.deepEqual(after.suppressed, [true]);
  } finally {
    await page.close();
  }
});

test("splash: the 4000 ms timer dismisses it and the next key is typed normally", async () => {
  const page = await openPage({ replies: { get_hotkeys: { value: DEFAULT_BINDINGS } } });
  try {
    await page.page.clock.runFor(3999);
    assert.equal((await splashView(page)).open, true);
    await page.page.clock.runFor(1);
    assert.equal((await splashView(page)).open, false);
    await page.page.clock.runFor(300);
    await page.emit("connection-status", CONNECTED);
    await focus(page, "ob-symbol");
    await page.page.keyboard.type("ab");
    assert.equal(await page.run(() => document.getElementById("ob-symbol").value), "ab");
  } finally {
    await page.close();
  }
});

test("splash: ? during the fade shows it again and it stays", async () => {
  const page = await openPage();
  try {
    await page.page.clock.runFor(50);
    await page.page.keyboard.press("KeyX");
    await page.page.clock.runFor(200);
    await page.page.keyboard.press("Shift+Slash");
    await page.page.clock.runFor(300);
    assert.deepEqual(await splashView(page).then(({ display, fading, open }) => [display, fading, open]), [
      "flex",
      false,
      true,
    ]);
    // The new splash has its own timer and its own dismissing key.
    await page.page.clock.runFor(50);
    await page.page.keyboard.press("KeyX");
    assert.equal((await splashView(page)).open, false);
    await page.page.clock.runFor(300);
    assert.equal((await splashView(page)).display, "none");
  } finally {
    await page.close();
  }
});

test("splash: dismissed and shown again within 50 ms, no handler of the first one stays behind", async () => {
  const page = await openPage();
  try {
    await page.run(() => {
      dismissSplash();
      showSplash();
    });
    // The new splash ends by its timer, which removes its own key handler.
    await page.page.clock.runFor(4000);
    assert.equal((await splashView(page)).open, false);
    await page.page.clock.runFor(300);
    // A stray handler of the first splash would swallow the next key.
    await page.emit("connection-status", CONNECTED);
    await focus(page, "ob-symbol");
    await page.page.keyboard.type("ab");
    assert.equal(await page.run(() => document.getElementById("ob-symbol").value), "ab");
  } finally {
    await page.close();
  }
});
