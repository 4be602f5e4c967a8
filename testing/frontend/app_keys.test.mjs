// Application keys, bindings over them, and the key handler's order of checks: Escape and
// Ctrl+w first, then the dialog, then a focused field.
import assert from "node:assert/strict";
import { test } from "node:test";
import { blur, effectsOf, focus, hotkeyPage, setField } from "./hotkey_page.mjs";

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
