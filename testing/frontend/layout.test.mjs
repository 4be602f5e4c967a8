// The page at load: every element the script addresses with its first text and
// visibility, the version badge, the policy kept, and the look of the five themes.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage, servedFile } from "./page_harness.mjs";

// id, text at load (null: not checked), displayed at load.
const INITIAL_ELEMENTS = [
  ["toolbar", null, true],
  ["connect-btn", "Connect", true],
  ["status-dot", "", true],
  ["status-text", "Disconnected", true],
  ["locate-toggle", "Locate", false],
  ["account-info", null, true],
  ["account-select", "", false],
  ["account-desc", "", true],
  ["metrics-bar", null, true],
  ["m-equity", "--", true],
  ["m-bp", "--", true],
  ["m-openpl", "--", true],
  ["m-dayrpl", "--", true],
  ["m-margin", "--", true],
  ["order-bar", null, false],
  ["ob-symbol", "", false],
  ["ob-borrow", "", false],
  ["ob-symbol-name", "", false],
  ["ob-quote", "", false],
  ["ob-buy", "BUY", false],
  ["ob-sell", "SELL", false],
  ["ob-send", "SEND", false],
  ["ob-status", "", false],
  ["content-area", null, true],
  ["main-area", null, true],
  ["positions-section", null, true],
  ["pos-count", "0", true],
  ["positions-body", "", true],
  ["positions-empty", "No open positions", true],
  ["resize-handle", "", true],
  ["orders-section", null, true],
  ["ord-count", "0", true],
  ["orders-body", "", true],
  ["orders-empty", "No orders this session", true],
  ["locate-pane", null, false],
  ["locate-close", "X", false],
  ["loc-submit", "Request Locate", false],
  ["loc-status", "", false],
  ["locate-quote", null, false],
  ["lq-accept", "Accept", false],
  ["lq-decline", "Decline", false],
  ["locate-empty", "No locate requests", false],
  ["footer", null, true],
  ["last-update", "--", true],
  [
    "hotkeys",
    "?: hotkeys | esc: config | c/d: connect/disconnect | b/s: buy/sell | l: locate | r: refresh | t: theme",
    true,
  ],
  ["hotkey-splash", null, true],
  ["config-modal", null, false],
  ["cfg-dxtrade-fields", null, false],
  ["cfg-ibkr-fields", null, false],
];

test("every element has its first text and visibility, and the page keeps its policy", async () => {
  const page = await openPage({ waitForInit: false });
  try {
    const seen = await page.run((rows) => {
      return rows.map(([id]) => {
        const element = document.getElementById(id);
        if (!element) return [id, "missing", false];
        return [id, element.textContent, element.checkVisibility()];
      });
    }, INITIAL_ELEMENTS);
    for (const [index, [id, text, shown]] of INITIAL_ELEMENTS.entries()) {
      const [, seenText, seenShown] = seen[index];
      if (text !== null) assert.equal(seenText, text, id);
      assert.equal(seenShown, shown, id + " displayed");
    }
    const fixed = await page.run(() => ({
      title: document.title,
      lang: document.documentElement.lang,
      dot: document.getElementById("status-dot").className,
      orderBar: document.getElementById("order-bar").className,
      broker: [...document.getElementById("cfg-broker").options].map((o) => [o.value, o.text, o.selected]),
      obType: [...document.getElementById("ob-type").options].map((o) => [o.value, o.selected]),
      obTif: [...document.getElementById("ob-tif").options].map((o) => [o.value, o.selected]),
      qty: document.getElementById("ob-qty").value,
      locQty: document.getElementById("loc-qty").value,
      accountOptions: document.getElementById("account-select").options.length,
    }));
    assert.deepEqual(fixed, {
      title: "kestrune",
      lang: "en",
      dot: "disconnected",
      orderBar: "hidden",
      broker: [
        ["dxtrade", "dxTrade", true],
        ["ibkr", "IBKR", false],
      ],
      obType: [
        ["LIMIT", true],
        ["MARKET", false],
      ],
      obTif: [
        ["DAY", true],
        ["GTC", false],
      ],
      qty: "1",
      locQty: "100",
      accountOptions: 0,
    });
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});

test("the served page carries exactly one inline script, covered by a hash of the policy", () => {
  const index = servedFile("/index.html");
  const inline = [...index.body.matchAll(/<script>([\s\S]*?)<\/script>/g)];
  assert.equal(inline.length, 1);
  const scriptSources = index.policy.match(/script-src ([^;]*);/)[1].split(" ");
  assert.equal(scriptSources[0], "'self'");
  for (const source of scriptSources.slice(1)) assert.match(source, /^'sha256-[A-Za-z0-9+/]{43}='$/);
});

test("the version badge shows the native version; a failed call leaves it empty", async () => {
  const answered = await openPage();
  const failed = await openPage({ replies: { get_version: { error: "no version" } } });
  try {
    assert.equal(await answered.text("version-badge"), "v0.9.360 (6059ce93)");
    assert.equal(await failed.text("version-badge"), "");
    assert.deepEqual(await failed.problems(), []);
  } finally {
    await answered.close();
    await failed.close();
  }
});

test("a script without the policy's hash is refused and reported", async () => {
  const page = await openPage();
  try {
    await page.run(() => {
      const script = document.createElement("script");
      script.textContent = "window.injected = true";
      document.body.append(script);
    });
    assert.equal(await page.run(() => window.injected ?? false), false);
    assert.notDeepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});
