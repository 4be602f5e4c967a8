// The order bar against the mock bridge: the delayed and the immediate symbol lookup, what
// each lookup outcome shows, the quote and borrow badge drawn from state updates, the price
// and buying-power fills, and SEND's checks and payload.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage, readFixture } from "./page_harness.mjs";

const CONNECTED = readFixture("connection_status_connected.json");
const DISCONNECTED = readFixture("connection_status_disconnected.json");
const STATE_UPDATE = readFixture("state_update.json");
const APPLE = { symbol: "AAPL", description: "Apple Inc.", borrow_status: "ETB" };
const MARKUP = '<img src=x onerror="window.__injected=1">';

// A state update of the fixture with some of its keys replaced.
function stateWith(changes) {
  return { state: { ...STATE_UPDATE.state, ...changes } };
}

async function connectedPage(replies = {}) {
  const page = await openPage({ replies });
  await page.emit("connection-status", CONNECTED);
  await page.dismissSplash();
  return page;
}

function bar(page) {
  return page.run(() => {
    const badge = document.getElementById("ob-borrow");
    return {
      name: document.getElementById("ob-symbol-name").textContent,
      badge: badge.textContent + "|" + badge.className,
      quote: document.getElementById("ob-quote").textContent,
      status: document.getElementById("ob-status").textContent,
    };
  });
}

function injectedElements(page) {
  return page.run(() => [document.querySelectorAll("img").length, window.__injected ?? null]);
}

async function searches(page) {
  return (await page.calls()).filter(([command]) => command === "search_symbol").map(([, args]) => args.query);
}

async function subscriptions(page) {
  return (await page.calls()).filter(([command]) => command === "subscribe_quotes").map(([, args]) => args.symbols);
}

test("the lookup runs 350 ms after the last keystroke, Enter looks up at once", async () => {
  const page = await connectedPage();
  try {
    const field = page.page.locator("#ob-symbol");
    await field.click();
    await page.page.keyboard.type("aa");
    await page.page.clock.runFor(300);
    await page.page.keyboard.type("pl");
    await page.page.clock.runFor(349);
    assert.deepEqual(await searches(page), []);
    await page.page.clock.runFor(1);
    await page.idle();
    // Sent as typed: the native side upper-cases it.
    assert.deepEqual(await searches(page), ["aapl"]);

    // Enter within the wait runs a second lookup of the same text; neither is cancelled.
    await page.page.keyboard.type(" ");
    await page.page.keyboard.press("Enter");
    await page.idle();
    assert.deepEqual(await searches(page), ["aapl", "aapl"]);
    await page.page.clock.runFor(350);
    await page.idle();
    assert.deepEqual(await searches(page), ["aapl", "aapl", "aapl"]);
    assert.ok(!(await page.commands()).includes("place_order"));

    // Emptying the field empties the name only and looks nothing up.
    await page.emit("state-update", STATE_UPDATE);
    await page.setReply("search_symbol", { value: APPLE });
    await page.page.keyboard.press("Enter");
    await page.idle();
    await field.fill("  ");
    await page.page.clock.runFor(1000);
    await page.idle();
    assert.deepEqual(await bar(page), { name: "", badge: "ETB|etb", quote: "187.45 / 187.50Last: 187.48", status: "" });
    assert.equal((await searches(page)).length, 4);

    // Enter in an empty field searches for the empty text and shows its answer.
    await page.setReply("search_symbol", { value: { symbol: "ZVZZT", description: "", borrow_status: null } });
    await field.fill("");
    await page.page.keyboard.press("Enter");
    await page.idle();
    assert.deepEqual((await searches(page)).at(-1), "");
    assert.equal((await bar(page)).name, "ZVZZT");
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});

test("what each lookup outcome shows and subscribes", async () => {
  const AAPL_QUOTE = "187.45 / 187.50Last: 187.48";
  const cases = [
    {
      name: "a result",
      query: "aapl",
      reply: { value: APPLE },
      shown: ["Apple Inc.", "ETB|etb", AAPL_QUOTE],
      subscribed: [["AAPL"]],
    },
    {
      name: "no symbol or description: the query upper-cased",
      query: "msft",
      reply: { value: { symbol: "", description: "", borrow_status: "HTB" } },
      shown: ["MSFT", "HTB|htb", ""],
      subscribed: [["MSFT"]],
    },
    {
      name: "another borrow text is hard to borrow",
      query: "gme",
      reply: { value: { symbol: "GME", description: "GameStop", borrow_status: "PENDING" } },
      shown: ["GameStop", "PENDING|htb", ""],
      subscribed: [["GME"]],
    },
    {
      name: "no borrow status empties the badge",
      query: "ibm",
      reply: { value: { symbol: "IBM", description: "IBM Corp", borrow_status: null } },
      shown: ["IBM Corp", "|", ""],
      subscribed: [["IBM"]],
    },
    {
      name: "a failed subscription is ignored",
      query: "aapl",
      reply: { value: APPLE },
      subscribeReply: { error: "Subscribe failed: no feed" },
      shown: ["Apple Inc.", "ETB|etb", AAPL_QUOTE],
      subscribed: [["AAPL"]],
    },
    {
      name: "disconnected: no subscription",
      disconnected: true,
      query: "aapl",
      reply: { value: APPLE },
      shown: ["Apple Inc.", "ETB|etb", AAPL_QUOTE],
      subscribed: [],
    },
    {
      name: "null empties name and badge",
      query: "zzzz",
      reply: { value: null },
      shown: ["", "|", AAPL_QUOTE],
      subscribed: [],
    },
    {
      name: "an error empties the name only",
      query: "zzzz",
      reply: { error: "Not connected" },
      shown: ["", "HTB|htb", AAPL_QUOTE],
      subscribed: [],
    },
  ];
  const page = await connectedPage();
  try {
    for (const { name, disconnected, query, reply, subscribeReply, shown, subscribed } of cases) {
      await page.setReply("search_symbol", reply);
      await page.setReply("subscribe_quotes", subscribeReply ?? { value: null });
      // What an earlier symbol left: name, badge and quote.
      await page.emit("state-update", STATE_UPDATE);
      await page.run(() => updateSymbolDisplay("AAPL", "Earlier", "HTB"));
      const earlier = (await subscriptions(page)).length;
      await page.page.fill("#ob-symbol", query);
      if (disconnected) await page.emit("connection-status", DISCONNECTED);
      await page.page.clock.runFor(350);
      await page.idle();
      const after = await bar(page);
      assert.deepEqual([after.name, after.badge, after.quote, after.status], [...shown, ""], name);
      assert.deepEqual((await subscriptions(page)).slice(earlier), subscribed, name);
      if (disconnected) await page.emit("connection-status", CONNECTED);
    }
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});

test("the quote shows the parts that are present, redrawn by state updates for the working symbol", async () => {
  const page = await connectedPage();
  const quote = () =>
    page.run(() =>
      [...document.getElementById("ob-quote").childNodes].map((node) =>
        node.nodeType === Node.TEXT_NODE ? node.textContent : [node.className, node.textContent, node.style.opacity],
      ),
    );
  try {
    await page.page.fill("#ob-symbol", " aapl ");
    const cases = [
      [
        { bid: 187.45, ask: 187.5, last: 187.48 },
        [["bid", "187.45", ""], " ", ["", "/", "0.4"], " ", ["ask", "187.50", ""], ["last", "Last: 187.48", ""]],
      ],
      [{ bid: null, ask: null, last: 50 }, [["last", "Last: 50.00", ""]]],
      [{ bid: 0, last: null }, [["bid", "0.00", ""]]],
      [{ ask: 12.3 }, [["ask", "12.30", ""]]],
      [{ bid: null, ask: null, last: null }, []],
    ];
    for (const [prices, shown] of cases) {
      await page.emit("state-update", stateWith({ prices: { AAPL: { symbol: "AAPL", ...prices } } }));
      assert.deepEqual(await quote(page), shown, JSON.stringify(prices));
    }
    // A state without the working symbol's quote leaves the display alone.
    await page.emit("state-update", stateWith({ prices: { AAPL: { bid: 1, ask: 2, last: 3 } } }));
    await page.emit("state-update", stateWith({ prices: { TSLA: { bid: 250, ask: 251, last: 250.5 } } }));
    assert.equal(await page.text("ob-quote"), "1.00 / 2.00Last: 3.00");
    // So does an empty symbol field, and prices of other symbols are kept for later.
    await page.page.fill("#ob-symbol", "");
    await page.emit("state-update", stateWith({ prices: { AAPL: { bid: 5, ask: 6, last: 7 } } }));
    assert.equal(await page.text("ob-quote"), "1.00 / 2.00Last: 3.00");
    await page.run(() => updateSymbolDisplay("TSLA", null, null));
    assert.equal(await page.text("ob-quote"), "250.00 / 251.00Last: 250.50");
  } finally {
    await page.close();
  }
});

test("the borrow badge follows the working symbol's instrument in state updates", async () => {
  const instrument = (fields) => ({ ...STATE_UPDATE.state.instruments[0], additionalFields: fields });
  const cases = [
    [
      "VISION true beats VELOCITY false",
      [instrument({ VISION_EASY_TO_BORROW: "true", VELOCITY_EASY_TO_BORROW: "false" })],
      "ETB|etb",
    ],
    ["VELOCITY true", [instrument({ VELOCITY_EASY_TO_BORROW: "true" })], "ETB|etb"],
    ["only the exact text true is easy", [instrument({ VELOCITY_EASY_TO_BORROW: "TRUE" })], "HTB|htb"],
    ["neither field", [instrument({ OTHER_EASY_TO_BORROW: "true" })], "HTB|htb"],
    ["no additional fields", [instrument(null)], "LOOKUP|htb"],
    ["no instrument of the symbol", [{ ...instrument({}), symbol: "AAPLX" }], "LOOKUP|htb"],
    ["an empty list", [], "LOOKUP|htb"],
  ];
  const page = await connectedPage();
  try {
    // With no working symbol nothing is looked at.
    await page.emit("state-update", STATE_UPDATE);
    assert.equal((await bar(page)).badge, "|");
    await page.page.fill("#ob-symbol", " aapl");
    for (const [name, instruments, badge] of cases) {
      await page.run(() => setBorrowBadge("LOOKUP"));
      await page.emit("state-update", stateWith({ instruments }));
      assert.equal((await bar(page)).badge, badge, name);
    }
  } finally {
    await page.close();
  }
});

test("autoFillPrice takes the side's price, else the last, and leaves the field without one", async () => {
  const page = await connectedPage();
  try {
    const cases = [
      // [symbol field, quote of AAPL, side, price field afterwards]
      ["aapl", { bid: 10, ask: 10.5, last: 10.2 }, "BUY", "10.50"],
      ["aapl", { bid: 10, ask: 10.5, last: 10.2 }, "SELL", "10.00"],
      ["aapl", { bid: 10, ask: 0, last: 10.2 }, "BUY", "10.20"],
      ["aapl", { bid: null, ask: 10.5, last: 10.2 }, "SELL", "10.20"],
      ["aapl", { bid: 0, ask: 10.5, last: null }, "SELL", "7.77"],
      ["aapl", { bid: 10, ask: null }, "BUY", "7.77"],
      ["msft", { bid: 10, ask: 10.5, last: 10.2 }, "BUY", "7.77"],
      ["  ", { bid: 10, ask: 10.5, last: 10.2 }, "BUY", "7.77"],
    ];
    for (const [symbol, prices, side, filled] of cases) {
      await page.emit("state-update", stateWith({ prices: { AAPL: prices } }));
      await page.page.fill("#ob-symbol", symbol);
      await page.page.fill("#ob-price", "7.77");
      await page.run((s) => autoFillPrice(s), side);
      assert.equal(await page.page.inputValue("#ob-price"), filled, JSON.stringify([symbol, prices, side]));
    }
    // Written also while MARKET has disabled the field.
    await page.page.fill("#ob-symbol", "aapl");
    await page.page.selectOption("#ob-type", "MARKET");
    await page.run(() => autoFillPrice("BUY"));
    assert.equal(await page.page.inputValue("#ob-price"), "10.50");
  } finally {
    await page.close();
  }
});

test("fillQtyFromBP sets the quantity from the buying power, or says what is missing", async () => {
  const metrics = (stockBuyingPower) => ({ ...STATE_UPDATE.state.metrics, stockBuyingPower });
  // Metrics are kept until a state carries new ones, so the case without any comes first.
  const cases = [
    // [symbol, metrics, quote of AAPL, fraction, status, quantity field]
    ["aapl", null, { ask: 45.6 }, 0.5, "No buying power data", "1"],
    ["aapl", metrics(10000), { bid: 45.5, ask: 45.6, last: 45.55 }, 0.5, "50% BP = 109 shares @ $45.60", "109"],
    ["aapl", metrics(10000), { bid: 49, ask: 0, last: 50 }, 1.0, "100% BP = 200 shares @ $50.00", "200"],
    ["aapl", metrics(10000), { bid: 1, ask: 20000, last: 1 }, 1.0, "Qty too small", "1"],
    [" ", metrics(10000), { ask: 45.6 }, 0.5, "Enter symbol first", "1"],
    ["aapl", metrics(null), { ask: 45.6 }, 0.5, "No buying power data", "1"],
    ["aapl", metrics(0), { ask: 45.6 }, 0.5, "No buying power data", "1"],
    ["aapl", metrics(-5), { ask: 45.6 }, 0.5, "No buying power data", "1"],
    ["msft", metrics(10000), { ask: 45.6 }, 0.5, "No price data", "1"],
    ["aapl", metrics(10000), { bid: 45.5, ask: null, last: null }, 0.5, "No price data", "1"],
    ["aapl", metrics(10000), { bid: 45.5, ask: -1, last: null }, 0.5, "No price data", "1"],
  ];
  const page = await connectedPage();
  try {
    for (const [symbol, metricsRecord, prices, fraction, status, quantity] of cases) {
      await page.emit("state-update", stateWith({ metrics: metricsRecord, prices: { AAPL: prices } }));
      await page.page.fill("#ob-symbol", symbol);
      await page.page.fill("#ob-qty", "1");
      await page.run((f) => fillQtyFromBP(f), fraction);
      const shown = [await page.text("ob-status"), await page.page.inputValue("#ob-qty")];
      assert.deepEqual(shown, [status, quantity], JSON.stringify([symbol, metricsRecord?.stockBuyingPower, prices]));
    }
  } finally {
    await page.close();
  }
});

test("side buttons and order type", async () => {
  const page = await connectedPage();
  try {
    const look = () =>
      page.run(() => ({
        side: getOrderSide(),
        buy: document.getElementById("ob-buy").className,
        sell: document.getElementById("ob-sell").className,
        price: [
          document.getElementById("ob-price").value,
          document.getElementById("ob-price").disabled,
          getComputedStyle(document.getElementById("ob-price")).opacity,
        ],
      }));
    await page.page.fill("#ob-price", "12.34");
    await page.page.click("#ob-sell");
    assert.deepEqual(await look(), {
      side: "SELL",
      buy: "side-btn",
      sell: "side-btn active",
      price: ["12.34", false, "1"],
    });
    await page.page.selectOption("#ob-type", "MARKET");
    assert.deepEqual((await look()).price, ["12.34", true, "0.4"]);
    await page.page.click("#ob-buy");
    await page.page.selectOption("#ob-type", "LIMIT");
    assert.deepEqual(await look(), {
      side: "BUY",
      buy: "side-btn active",
      sell: "side-btn",
      price: ["12.34", false, "1"],
    });
    await page.run(() => setOrderSide("anything"));
    assert.equal((await look()).side, "SELL");
  } finally {
    await page.close();
  }
});

// Fills the bar through its fields: symbol, side, type, quantity, price, time in force.
async function fillOrder(page, { symbol = "aapl", side = "BUY", type = "LIMIT", qty = "1", price = "", tif = "DAY" }) {
  await page.page.fill("#ob-symbol", symbol);
  await page.page.click(side === "BUY" ? "#ob-buy" : "#ob-sell");
  await page.page.selectOption("#ob-type", type);
  await page.page.fill("#ob-qty", qty);
  if (type === "LIMIT") await page.page.fill("#ob-price", price);
  await page.page.selectOption("#ob-tif", tif);
}

test("SEND checks symbol, quantity and price in that order and sends nothing on a failure", async () => {
  const cases = [
    [{ symbol: "  ", qty: "", price: "" }, "Enter symbol"],
    [{ qty: "", price: "" }, "Enter quantity"],
    [{ qty: "0", price: "10" }, "Enter quantity"],
    [{ qty: "-2", price: "10" }, "Enter quantity"],
    [{ qty: "1", price: "" }, "Enter price"],
    [{ qty: "1", price: "0" }, "Enter price"],
    [{ qty: "1", price: "-1" }, "Enter price"],
  ];
  const page = await connectedPage();
  try {
    for (const [order, status] of cases) {
      await fillOrder(page, order);
      await page.page.click("#ob-send");
      await page.idle();
      assert.equal(await page.text("ob-status"), status, JSON.stringify(order));
    }
    assert.ok(!(await page.commands()).includes("place_order"));
  } finally {
    await page.close();
  }
});

test("SEND sends the bar's order, shows its progress and outcome, and keeps every field", async () => {
  const page = await connectedPage({ place_order: { hold: true } });
  const fields = () =>
    page.run(() =>
      ["ob-symbol", "ob-type", "ob-qty", "ob-price", "ob-tif"]
        .map((id) => document.getElementById(id).value)
        .concat(getOrderSide()),
    );
  try {
    await fillOrder(page, { symbol: " aapl ", side: "SELL", qty: "0.5", price: "187.45", tif: "GTC" });
    await page.page.click("#ob-send");
    assert.equal(await page.text("ob-status"), "Sending...");
    assert.equal(await page.run(() => document.getElementById("ob-send").disabled), true);
    const [command, args] = (await page.calls()).at(-1);
    assert.equal(command, "place_order");
    assert.equal(
      JSON.stringify(args),
      '{"symbol":"AAPL","side":"SELL","orderType":"LIMIT","quantity":0.5,"price":187.45,"tif":"GTC"}',
    );
    await page.settle("place_order", { value: "Order placed: 7002" });
    assert.equal(await page.text("ob-status"), "Order sent");
    assert.equal(await page.run(() => document.getElementById("ob-send").disabled), false);
    assert.deepEqual(await fields(), [" aapl ", "LIMIT", "0.5", "187.45", "GTC", "SELL"]);

    // MARKET sends no price even with one in the field; a second SEND sends it again.
    await page.page.selectOption("#ob-type", "MARKET");
    for (const outcome of [{ error: "Order rejected: " + MARKUP }, { value: "ok" }]) {
      await page.page.click("#ob-send");
      assert.deepEqual((await page.calls()).at(-1), [
        "place_order",
        { symbol: "AAPL", side: "SELL", orderType: "MARKET", quantity: 0.5, price: null, tif: "GTC" },
      ]);
      await page.settle("place_order", outcome);
    }
    assert.equal(await page.run(() => document.getElementById("ob-send").disabled), false);
    await page.setReply("place_order", { error: "Order rejected: " + MARKUP });
    await page.page.click("#ob-send");
    await page.idle();
    assert.equal(await page.text("ob-status"), "Error: Order rejected: " + MARKUP);
    assert.equal(await page.run(() => document.getElementById("ob-send").disabled), false);
    assert.deepEqual(await injectedElements(page), [0, null]);
  } finally {
    await page.close();
  }
});

test("a looked-up description with markup is shown as text", async () => {
  const page = await connectedPage({
    search_symbol: { value: { symbol: "AAPL", description: MARKUP, borrow_status: MARKUP } },
  });
  try {
    await page.page.fill("#ob-symbol", "aapl");
    await page.page.press("#ob-symbol", "Enter");
    await page.idle();
    const shown = await bar(page);
    assert.deepEqual([shown.name, shown.badge], [MARKUP, MARKUP + "|htb"]);
    assert.deepEqual(await injectedElements(page), [0, null]);
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});
