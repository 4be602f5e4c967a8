// The order bar's price and buying-power fills, its side and type, and SEND's checks and
// payload.
import assert from "node:assert/strict";
import { test } from "node:test";
import { MARKUP, STATE_UPDATE, bar, connectedPage, injectedElements, stateWith } from "./order_bar_page.mjs";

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
