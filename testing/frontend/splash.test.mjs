// The hotkey splash on the page's clock: what it lists, the keys it takes, its timer and its
// fade.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage } from "./page_harness.mjs";
import { CONNECTED, DEFAULT_BINDINGS, effectsOf, focus, recordCalls } from "./hotkey_page.mjs";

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

// What typing `text` into the order bar's symbol field of a connected page leaves there.
async function typedInSymbolField(page, text) {
  await page.emit("connection-status", CONNECTED);
  await focus(page, "ob-symbol");
  await page.page.keyboard.type(text);
  return page.run(() => document.getElementById("ob-symbol").value);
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
    assert.equal(await typedInSymbolField(page, "ab"), "ab");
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
    assert.equal(await typedInSymbolField(page, "ab"), "ab");
  } finally {
    await page.close();
  }
});
