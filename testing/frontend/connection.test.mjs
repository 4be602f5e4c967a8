// The connection actions with replies held while the test looks at the page, their error
// texts, and what "connection-status" shows and clears.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage, readFixture } from "./page_harness.mjs";

const ELLIPSIS = "\u2026";
const CONNECTED = readFixture("connection_status_connected.json");
const DISCONNECTED = readFixture("connection_status_disconnected.json");
const STATE_UPDATE = readFixture("state_update.json");

function connectButton(page) {
  return page.run(() => {
    const button = document.getElementById("connect-btn");
    return { text: button.textContent, className: button.className, disabled: button.disabled };
  });
}

function connectionLook(page) {
  return page.run(() => ({
    dot: document.getElementById("status-dot").className,
    status: document.getElementById("status-text").textContent,
    orderBar: document.getElementById("order-bar").checkVisibility(),
    accountSelect: document.getElementById("account-select").checkVisibility(),
  }));
}

async function connectedPage(replies = {}) {
  const page = await openPage({ replies });
  await page.emit("connection-status", CONNECTED);
  await page.emit("state-update", STATE_UPDATE);
  await page.dismissSplash();
  return page;
}

test("connect: button disabled while the calls are held, then the connected look from the event", async () => {
  const page = await openPage({
    replies: {
      get_config: { hold: true },
      connect: { hold: true },
      get_short_locate_destinations: { value: ["NSDQ_SHORT_LOCATE", "ARCA"] },
    },
    waitForInit: false,
  });
  try {
    await page.waitForCall("get_config");
    await page.settle("get_config", { value: readFixture("config_payload.json") });
    await page.waitForCall("get_state");
    await page.dismissSplash();
    await page.page.click("#connect-btn");
    assert.deepEqual(await connectButton(page), { text: "Connect", className: "", disabled: true });
    await page.settle("get_config", { value: { ...readFixture("config_payload.json"), broker_type: "ibkr" } });
    assert.equal(await page.text("status-text"), "Connecting to IBKR" + ELLIPSIS);
    assert.equal(await page.run(() => currentBrokerLabel), "IBKR");
    await page.settle("connect", { value: null });
    // The reply alone does not make the page connected.
    assert.deepEqual(await connectButton(page), { text: "Connect", className: "", disabled: true });
    assert.equal(await page.run(() => connected), false);
    const destinations = await page.run(() => ({
      options: [...document.getElementById("loc-dest").options].map((o) => [o.value, o.text, o.selected]),
      toggle: document.getElementById("locate-toggle").checkVisibility(),
    }));
    assert.deepEqual(destinations, {
      options: [
        ["NSDQ_SHORT_LOCATE", "NSDQ", true],
        ["ARCA", "ARCA", false],
      ],
      toggle: true,
    });

    await page.emit("connection-status", CONNECTED);
    assert.deepEqual(await connectButton(page), { text: "Disconnect", className: "connected", disabled: false });
    assert.deepEqual(await connectionLook(page), { dot: "connected", status: "IBKR", orderBar: true, accountSelect: true });
    const commands = (await page.commands()).filter((c) => !["get_version", "get_hotkeys", "get_state"].includes(c));
    assert.deepEqual(commands, ["get_config", "get_config", "connect", "get_short_locate_destinations"]);
  } finally {
    await page.close();
  }
});

// A connect the page asked for stays under way until its "connection-status" arrives, even
// once its reply has come: the connect key pressed meanwhile starts nothing. A failed call
// or an arrived status ends it, and the next press connects again.
test("a connect under way takes no second one from the connect key", async () => {
  const page = await openPage({ replies: { connect: { hold: true } } });
  const connects = async () => (await page.commands()).filter((c) => c === "get_config" || c === "connect");
  const pressC = async (times) => {
    for (let i = 0; i < times; i++) await page.page.keyboard.press("KeyC");
    await page.idle();
  };
  try {
    await page.dismissSplash();
    const atLoad = (await connects()).length;
    await pressC(3);
    await page.waitForCall("connect");
    assert.deepEqual((await connects()).slice(atLoad), ["get_config", "connect"]);
    await page.settle("connect", { value: null });
    await pressC(3);
    assert.deepEqual((await connects()).slice(atLoad), ["get_config", "connect"]);

    // Its status came (the connection then lost): the key connects again, once.
    await page.emit("connection-status", CONNECTED);
    await page.emit("connection-status", DISCONNECTED);
    await pressC(3);
    await page.waitForCall("connect", 2);
    await page.settle("connect", { error: "Connection failed: refused" });
    assert.equal(await page.text("status-text"), "Error: Connection failed: refused");
    await pressC(1);
    await page.waitForCall("connect", 3);
    assert.deepEqual((await connects()).slice(atLoad), [
      "get_config",
      "connect",
      "get_config",
      "connect",
      "get_config",
      "connect",
    ]);
  } finally {
    await page.close();
  }
});

test("connect failures show their text and enable the button again", async () => {
  const cases = [
    [{ get_config: { error: "config store unreadable" } }, "Error: config store unreadable"],
    [
      { connect: { error: "No config loaded. Press Escape to configure." } },
      "Error: No config loaded. Press Escape to configure.",
    ],
    [{ connect: { error: "Connection failed: HTTP 401" } }, "Error: Connection failed: HTTP 401"],
  ];
  for (const [replies, status] of cases) {
    const page = await openPage();
    for (const [command, reply] of Object.entries(replies)) await page.setReply(command, reply);
    await page.dismissSplash();
    await page.page.click("#connect-btn");
    await page.idle();
    assert.equal(await page.text("status-text"), status);
    assert.deepEqual(await connectButton(page), { text: "Connect", className: "", disabled: false });
    assert.ok(!(await page.commands()).includes("get_short_locate_destinations"));
    await page.close();
  }
});

test("an empty or failed destination list after a connect changes nothing", async () => {
  for (const reply of [{ value: [] }, { error: "Not connected" }]) {
    const page = await openPage({ replies: { get_short_locate_destinations: reply } });
    await page.dismissSplash();
    await page.page.click("#connect-btn");
    await page.idle();
    assert.equal(await page.run(() => document.getElementById("locate-toggle").checkVisibility()), false);
    assert.equal(await page.text("status-text"), "Connecting to dxTrade" + ELLIPSIS);
    assert.deepEqual(await page.problems(), []);
    await page.close();
  }
});

test("a broker type the page does not know is shown as it is", async () => {
  const page = await openPage({ replies: { get_config: { value: { broker_type: "fxcm", theme: null } } } });
  try {
    await page.dismissSplash();
    await page.page.click("#connect-btn");
    await page.idle();
    assert.equal(await page.text("status-text"), "Connecting to fxcm" + ELLIPSIS);
    await page.emit("connection-status", CONNECTED);
    assert.equal(await page.text("status-text"), "fxcm");
  } finally {
    await page.close();
  }
});

test("disconnect: button disabled while held, session orders emptied, errors shown", async () => {
  for (const [outcome, status] of [
    [{ value: null }, "dxTrade"],
    [{ error: "broker gone" }, "Error: broker gone"],
  ]) {
    const page = await connectedPage({ disconnect: { hold: true } });
    await page.run(() => sessionOrders.set("7001", { orderChainId: "7001" }));
    await page.page.click("#connect-btn");
    assert.deepEqual(await connectButton(page), { text: "Disconnect", className: "connected", disabled: true });
    assert.equal(await page.run(() => sessionOrders.size), 0);
    await page.settle("disconnect", outcome);
    assert.equal(await page.text("status-text"), status);
    assert.equal((await connectButton(page)).disabled, false);
    await page.close();
  }
});

test("connection-status false clears the views; true clears nothing", async () => {
  const page = await connectedPage();
  try {
    await page.run(() => {
      document.getElementById("ob-status").textContent = "Order sent";
      document.getElementById("positions-body").append(document.createElement("tr"));
      document.getElementById("orders-body").append(document.createElement("tr"));
      document.getElementById("pos-count").textContent = "2";
      document.getElementById("ord-count").textContent = "1";
      document.getElementById("positions-empty").style.display = "none";
      document.getElementById("orders-empty").style.display = "none";
      sessionOrders.set("7001", { orderChainId: "7001" });
    });
    await page.page.clock.runFor(1000);
    const before = await page.text("account-desc");
    await page.emit("connection-status", CONNECTED);
    assert.equal(await page.text("account-desc"), before);
    assert.equal(await page.text("m-equity"), "102345.68");

    await page.emit("connection-status", DISCONNECTED);
    assert.deepEqual(await connectButton(page), { text: "Connect", className: "", disabled: false });
    assert.deepEqual(await connectionLook(page), {
      dot: "disconnected",
      status: "Disconnected",
      orderBar: false,
      accountSelect: false,
    });
    const cleared = await page.run(() => {
      const text = (id) => document.getElementById(id).textContent;
      const select = document.getElementById("account-select");
      return {
        obStatus: text("ob-status"),
        options: select.options.length,
        ids: select.dataset.ids,
        desc: text("account-desc"),
        metrics: ["m-equity", "m-bp", "m-openpl", "m-dayrpl", "m-margin"].map(
          (id) => text(id) + " " + document.getElementById(id).className,
        ),
        positions: [document.getElementById("positions-body").rows.length, text("pos-count")],
        positionsEmpty: document.getElementById("positions-empty").checkVisibility(),
        orders: [document.getElementById("orders-body").rows.length, text("ord-count")],
        ordersEmpty: document.getElementById("orders-empty").checkVisibility(),
        lastUpdate: text("last-update"),
        sessionOrders: sessionOrders.size,
        prices: currentPrices.size,
        metricsKept: currentMetrics !== null,
      };
    });
    assert.deepEqual(cleared, {
      obStatus: "",
      options: 0,
      ids: "",
      desc: "",
      metrics: Array(5).fill("-- metric-value"),
      positions: [0, "0"],
      positionsEmpty: true,
      orders: [0, "0"],
      ordersEmpty: true,
      lastUpdate: "--",
      sessionOrders: 1,
      prices: 1,
      metricsKept: true,
    });
  } finally {
    await page.close();
  }
});

test("refresh shows its progress and its outcome", async () => {
  for (const [outcome, status] of [
    [{ value: null }, "Refreshed"],
    [{ error: "Not connected" }, "Refresh error: Not connected"],
  ]) {
    const page = await connectedPage({ refresh: { hold: true } });
    await page.run(() => void handleRefresh());
    assert.equal(await page.text("status-text"), "Refreshing" + ELLIPSIS);
    await page.settle("refresh", outcome);
    assert.equal(await page.text("status-text"), status);
    await page.close();
  }
});

test("account switch: the trader's choice is sent, session orders emptied, a refusal shown", async () => {
  const refusal = "Blocked: L2002 is a live account (enable Allow Live Accounts in config)";
  const page = await connectedPage({ switch_account: { hold: true } });
  try {
    // Drawing the state selected the current account without starting a switch.
    assert.equal(await page.run(() => document.getElementById("account-select").value), "D1001");
    assert.ok(!(await page.commands()).includes("switch_account"));
    await page.run(() => sessionOrders.set("7001", { orderChainId: "7001" }));

    await page.page.selectOption("#account-select", "L2002");
    assert.equal(await page.text("status-text"), "Switching" + ELLIPSIS);
    assert.equal(await page.run(() => sessionOrders.size), 0);
    assert.deepEqual((await page.calls()).at(-1), ["switch_account", { accountId: "L2002" }]);
    await page.settle("switch_account", { error: refusal });
    assert.equal(await page.text("status-text"), "Switch failed: " + refusal);
    // The next state puts the selection back on the current account.
    await page.emit("state-update", STATE_UPDATE);
    assert.equal(await page.run(() => document.getElementById("account-select").value), "D1001");
  } finally {
    await page.close();
  }
});
