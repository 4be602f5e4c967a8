// "state-update" on the native side's own payloads, the once-a-second stamp on the
// page's clock, and start-up's calls in their order.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage, readFixture } from "./page_harness.mjs";

const STATE_UPDATE = readFixture("state_update.json");
const STATE_REPLY = readFixture("state_reply_connected.json");

function views(page) {
  return page.run(() => {
    const text = (id) => document.getElementById(id).textContent;
    return {
      metrics: ["m-equity", "m-bp", "m-openpl", "m-dayrpl", "m-margin"].map(
        (id) => text(id) + " " + document.getElementById(id).className,
      ),
      desc: text("account-desc"),
      accounts: [...document.getElementById("account-select").options].map((o) => [o.value, o.text, o.selected]),
    };
  });
}

const FIXTURE_VIEWS = {
  metrics: [
    "102345.68 metric-value",
    "200000.00 metric-value",
    "-125.50 metric-value negative",
    "310.25 metric-value positive",
    "2500.00 metric-value",
  ],
  desc: "DEMO-1001 \u00b7 Paper \u00b7 EQUITY/OPTION \u00b7 USD",
  accounts: [
    ["D1001", "D1001 \u00b7 DEMO-1001 \u00b7 Paper", true],
    ["L2002", "L2002 \u00b7 LIVE-2002 \u00b7 Live", false],
  ],
};

test("a full state updates the page state and draws the views in order", async () => {
  const page = await openPage();
  try {
    // Record the order in which the views are drawn.
    await page.run(() => {
      window.drawn = [];
      for (const name of [
        "updateMetrics",
        "updatePositions",
        "updateOrders",
        "updateAccountInfo",
        "updateAccountSelect",
      ]) {
        const view = window[name];
        window[name] = (...args) => {
          window.drawn.push(name);
          return view(...args);
        };
      }
    });
    await page.emit("state-update", STATE_UPDATE);
    assert.deepEqual(await page.run(() => window.drawn), [
      "updateMetrics",
      "updatePositions",
      "updateOrders",
      "updateAccountInfo",
      "updateAccountSelect",
    ]);
    assert.deepEqual(await views(page), FIXTURE_VIEWS);
    const state = await page.run(() => ({
      metrics: currentMetrics,
      positions: [...cachedPositions],
      prices: [...currentPrices],
    }));
    assert.deepEqual(state, {
      metrics: STATE_UPDATE.state.metrics,
      positions: [
        ["AAPL", 100],
        ["TSLA", -20],
      ],
      prices: Object.entries(STATE_UPDATE.state.prices),
    });
  } finally {
    await page.close();
  }
});

// A close takes the first position whose symbol, else whose position code, is its key, as the
// native close looks it up: the page keeps that position's quantity under each.
test("partial states: missing metrics keep the last ones, a key's first position counts, prices are merged", async () => {
  const page = await openPage();
  try {
    await page.emit("state-update", STATE_UPDATE);
    const msft = { symbol: "MSFT", bid: 410.1, ask: 410.2, last: 410.15, timestamp: null, volume: null };
    await page.emit("state-update", {
      state: {
        ...STATE_UPDATE.state,
        metrics: null,
        positions: [
          { symbol: "AAPL", quantity: 100 },
          { symbol: "", quantity: 5 },
          { symbol: "AAPL", quantity: -30 },
          { symbol: "TSLA" },
          { symbol: null, positionKey: { positionCode: "MSFT" }, quantity: 7 },
          { symbol: "MSFT", positionKey: { positionCode: "M-1" }, quantity: -2 },
        ],
        prices: { MSFT: msft },
      },
    });
    const seen = await page.run(() => ({
      equity: document.getElementById("m-equity").textContent,
      openPl: document.getElementById("m-openpl").className,
      metricsKept: currentMetrics.equity,
      positions: [...cachedPositions],
      prices: [...currentPrices.keys()],
    }));
    assert.deepEqual(seen, {
      equity: "--",
      openPl: "metric-value",
      metricsKept: 102345.678,
      positions: [
        ["AAPL", 100],
        ["TSLA", 0],
        ["MSFT", 7],
        ["M-1", -2],
      ],
      prices: ["AAPL", "MSFT"],
    });
  } finally {
    await page.close();
  }
});

test("metrics without the P&L figures count them as 0; an unchanged account list is not rebuilt", async () => {
  const page = await openPage();
  try {
    await page.emit("state-update", STATE_UPDATE);
    await page.run(() => (document.getElementById("account-select").options[0].dataset.mark = "kept"));
    await page.emit("state-update", { state: { ...STATE_UPDATE.state, metrics: { equity: null, initialMargin: 1 } } });
    assert.deepEqual((await views(page)).metrics, [
      "-- metric-value",
      "-- metric-value",
      "0.00 metric-value positive",
      "0.00 metric-value positive",
      "1.00 metric-value",
    ]);
    assert.equal(await page.run(() => document.getElementById("account-select").options[0].dataset.mark), "kept");
    // The same ids in another order rebuild it.
    const [paper, live] = STATE_UPDATE.state.accounts;
    await page.emit("state-update", { state: { ...STATE_UPDATE.state, accounts: [live, paper] } });
    assert.deepEqual(
      await page.run(() => [...document.getElementById("account-select").options].map((o) => [o.value, o.dataset.mark ?? null])),
      [
        ["L2002", null],
        ["D1001", null],
      ],
    );
  } finally {
    await page.close();
  }
});

test("a state-update without a state changes nothing and schedules no stamp", async () => {
  const page = await openPage();
  try {
    for (const payload of [{}, { state: null }, null]) await page.emit("state-update", payload);
    await page.page.clock.runFor(2000);
    assert.equal(await page.text("last-update"), "--");
    assert.deepEqual(await page.run(() => [updatePending, currentMetrics, cachedPositions.size]), [false, null, 0]);
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});

// The local time of day as the page writes it: en-US with U+202F or a blank before AM/PM.
const STAMP = (time) => new RegExp("^Updated: " + time + "[\\u202f ]AM$");

test("ten updates within a second write one stamp, a second after the first, at the time of writing", async () => {
  const page = await openPage({ time: new Date("2026-03-02T14:30:00Z") });
  try {
    const startStamp = await page.run(() => Date.now());
    for (let i = 0; i < 10; i++) {
      await page.emit("state-update", STATE_UPDATE);
      await page.page.clock.runFor(90);
    }
    // 900 ms after the first: still nothing.
    assert.equal(await page.text("last-update"), "--");
    await page.run(() => (window.writes = []));
    await page.run(() =>
      new MutationObserver(() => window.writes.push([Date.now(), document.getElementById("last-update").textContent])).observe(
        document.getElementById("last-update"),
        { childList: true, characterData: true, subtree: true },
      ),
    );
    await page.page.clock.runFor(1500);
    const writes = await page.run(() => window.writes);
    assert.equal(writes.length, 1, JSON.stringify(writes));
    assert.equal(writes[0][0] - startStamp, 1000);
    assert.match(writes[0][1], STAMP("9:30:01"));
  } finally {
    await page.close();
  }
});

test("a stamp scheduled before a disconnect is still written after the reset", async () => {
  const page = await openPage({ time: new Date("2026-03-02T14:30:00Z") });
  try {
    await page.emit("connection-status", readFixture("connection_status_connected.json"));
    await page.emit("state-update", STATE_UPDATE);
    await page.page.clock.runFor(400);
    await page.emit("connection-status", readFixture("connection_status_disconnected.json"));
    assert.equal(await page.text("last-update"), "--");
    await page.page.clock.runFor(600);
    assert.match(await page.text("last-update"), STAMP("9:30:01"));
  } finally {
    await page.close();
  }
});

test("start-up: hotkeys, then the configuration, then the state; each waits for the one before", async () => {
  const page = await openPage({ replies: { get_hotkeys: { hold: true }, get_config: { hold: true } }, waitForInit: false });
  try {
    await page.waitForCall("get_hotkeys");
    assert.ok(!(await page.commands()).includes("get_config"));
    await page.settle("get_hotkeys", { value: [] });
    assert.ok(!(await page.commands()).includes("get_state"));
    await page.settle("get_config", { value: { ...readFixture("config_payload.json"), theme: "metal" } });
    await page.waitForCall("get_state");
    const order = (await page.commands()).filter((command) => command !== "get_version");
    assert.deepEqual(order, ["get_hotkeys", "get_config", "get_state"]);
    assert.equal(await page.run(() => document.documentElement.getAttribute("data-theme")), "metal");
  } finally {
    await page.close();
  }
});

// The connection is named by its own broker ("dxtrade" in the reply), not by the form saved
// since; its positions price a close at once.
test("start-up finding a connected state shows it under its broker, and fills only its positions", async () => {
  const page = await openPage({
    replies: { get_state: { value: STATE_REPLY }, get_config: { value: { broker_type: "ibkr", theme: null } } },
  });
  try {
    await page.idle();
    assert.equal(await page.text("status-text"), "dxTrade");
    assert.deepEqual(
      await page.run(() => {
        const button = document.getElementById("connect-btn");
        return [
          connected,
          document.getElementById("status-dot").className,
          button.textContent,
          button.className,
          document.getElementById("order-bar").checkVisibility(),
          document.getElementById("account-select").checkVisibility(),
          currentMetrics,
          currentPrices.size,
          [...cachedPositions],
          updatePending,
        ];
      }),
      [
        true,
        "connected",
        "Disconnect",
        "connected",
        true,
        true,
        null,
        0,
        [
          ["AAPL", 100],
          ["TSLA", -20],
        ],
        false,
      ],
    );
    assert.deepEqual(await views(page), FIXTURE_VIEWS);
  } finally {
    await page.close();
  }
});

// The page reloaded (its context menu offers Reload) while connected to IBKR, the form saved
// as dxTrade meanwhile: the orders TWS reports with order id 0 were entered at TWS and still
// offer no Cancel; the order this program placed does.
test("a reload during an IBKR connection names IBKR and keeps Cancel off orders entered at TWS", async () => {
  const ibkr = readFixture("state_update_ibkr_entered_at_tws.json").state;
  const ours = { ...ibkr.orders[0], orderId: "7", orderChainId: "7", instrument: "TSLA" };
  const state = { ...ibkr, orders: [...ibkr.orders, ours] };
  const reply = { connected: true, account: "DU222", broker: "ibkr", state };
  const page = await openPage({
    replies: {
      get_state: { value: reply },
      get_config: { value: { ...readFixture("config_payload.json"), broker_type: "dxtrade" } },
    },
  });
  try {
    await page.idle();
    const shown = await page.run(() => ({
      status: document.getElementById("status-text").textContent,
      cancels: [...document.getElementById("orders-body").rows].map((row) => [
        row.cells[0].textContent,
        row.querySelector("button.btn-cancel") !== null,
      ]),
    }));
    assert.equal(shown.status, "IBKR");
    assert.deepEqual(Object.fromEntries(shown.cancels), { AAPL: false, MSFT: false, TSLA: true });
  } finally {
    await page.close();
  }
});

test("start-up failures are logged and the page stays disconnected", async () => {
  const page = await openPage({
    replies: { get_config: { error: "no settings" }, get_state: { error: "state unavailable" } },
  });
  try {
    await page.idle();
    const logged = page.consoleMessages.filter((m) => m.type === "error").map((m) => m.text);
    assert.deepEqual(logged, ["Failed to load theme: no settings", "init failed: state unavailable"]);
    assert.equal(await page.text("status-text"), "Disconnected");
    assert.equal(await page.run(() => document.getElementById("cfg-broker").value), "dxtrade");
  } finally {
    await page.close();
  }
});

test("hotkeys-updated reloads the hotkey table", async () => {
  const page = await openPage();
  try {
    const binding = { key: "Shift+!", action: "limit_buy", quantity: 1.0, price_offset: null };
    await page.setReply("get_hotkeys", { value: [binding] });
    await page.emit("hotkeys-updated", null);
    await page.waitForCall("get_hotkeys", 2);
    await page.idle();
    assert.deepEqual(await page.run(() => [...hotkeyMap]), [["Shift+!", binding]]);
  } finally {
    await page.close();
  }
});

// An IBKR report holds one order, so each state lists only the order reported last; the quote
// states after it list the same one. The page keeps every order it has seen: this is why the
// native side never lets a newer state take the place of one that follows an order report.
test("states that each list one order, quotes between them: every order stays in the orders table", async () => {
  const page = await openPage();
  try {
    const reported = ["9001", "9002", "9003", "9004"];
    let last = 187.5;
    for (const id of reported) {
      const order = { ...STATE_UPDATE.state.orders[0], orderId: id, orderChainId: id, orderCode: "OC-" + id };
      const state = { ...STATE_UPDATE.state, orders: [order] };
      await page.emit("state-update", { state });
      for (let quote = 0; quote < 2; quote += 1) {
        last += 0.01;
        const prices = { ...state.prices, AAPL: { ...state.prices.AAPL, last } };
        await page.emit("state-update", { state: { ...state, prices } });
      }
    }
    const shown = await page.run(() => ({
      count: document.getElementById("ord-count").textContent,
      sessionOrders: [...sessionOrders.keys()].sort(),
    }));
    assert.deepEqual(shown, { count: String(reported.length), sessionOrders: reported });
  } finally {
    await page.close();
  }
});
