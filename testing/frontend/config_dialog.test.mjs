// The configuration dialog: filled from get_config, the broker's field group, the password
// switch, the field validation that blocks a save, the exact save_config payload and both
// outcomes.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage, readFixture } from "./page_harness.mjs";

const NO_CONFIG = readFixture("config_payload.json");
const MARKUP = '<img src=x onerror="window.__injected=1">';
const STORED_IBKR = {
  broker_type: "ibkr",
  base_url: "https://dx.example.test/dxsca-web",
  username: "trader",
  password: " s3cret ",
  gateway_address: "127.0.0.1:4002",
  client_id: 17,
  account_id: "D1001",
  allow_live: true,
  theme: "metal",
};

async function dialogPage(replies = {}) {
  const page = await openPage({ replies });
  await page.dismissSplash();
  return page;
}

function dialog(page) {
  return page.run(() => {
    const value = (id) => document.getElementById(id).value;
    return {
      open: configModalOpen,
      shown: document.getElementById("config-modal").checkVisibility(),
      groups: [
        document.getElementById("cfg-dxtrade-fields").checkVisibility(),
        document.getElementById("cfg-ibkr-fields").checkVisibility(),
      ],
      fields: [
        value("cfg-broker"),
        value("cfg-url"),
        value("cfg-user"),
        value("cfg-pass"),
        value("cfg-gateway"),
        value("cfg-client-id"),
        value("cfg-account"),
        document.getElementById("cfg-allow-live").checked,
      ],
      focus: document.activeElement.id,
    };
  });
}

function openness(page) {
  return page.run(() => [configModalOpen, document.getElementById("config-modal").checkVisibility()]);
}

async function saves(page) {
  return (await page.calls()).filter(([command]) => command === "save_config").map(([, args]) => args);
}

test("opening waits for the settings, fills the form and focuses the first field of the shown group", async () => {
  const page = await dialogPage();
  try {
    await page.setReply("get_config", { hold: true });
    await page.run(() => void openConfigModal());
    assert.equal((await dialog(page)).open, false);
    await page.settle("get_config", { value: STORED_IBKR });
    // The URL field is in the hidden group: the gateway field takes the focus.
    assert.deepEqual(await dialog(page), {
      open: true,
      shown: true,
      groups: [false, true],
      fields: [
        "ibkr",
        "https://dx.example.test/dxsca-web",
        "trader",
        " s3cret ",
        "127.0.0.1:4002",
        "17",
        "D1001",
        true,
      ],
      focus: "cfg-gateway",
    });
    assert.equal(await page.run(() => document.getElementById("cfg-pass").type), "password");

    await page.run(() => closeConfigModal());
    assert.deepEqual(await openness(page), [false, false]);
    // With nothing configured: the dxTrade group with empty fields, live trading off.
    await page.run(() => void openConfigModal());
    await page.settle("get_config", { value: NO_CONFIG });
    assert.deepEqual(await dialog(page), {
      open: true,
      shown: true,
      groups: [true, false],
      fields: ["dxtrade", "", "", "", "", "", "", false],
      focus: "cfg-url",
    });
    // Missing keys and an empty broker type read as empty fields and dxTrade.
    await page.run(() => closeConfigModal());
    await page.run(() => void openConfigModal());
    await page.settle("get_config", { value: { broker_type: "", client_id: null } });
    assert.deepEqual((await dialog(page)).fields, ["dxtrade", "", "", "", "", "", "", false]);
  } finally {
    await page.close();
  }
});

test("keys typed after Escape from the symbol field go into the dialog, IBKR stored or dxTrade", async () => {
  for (const [stored, field] of [
    [{ ...STORED_IBKR, gateway_address: "" }, "cfg-gateway"],
    [NO_CONFIG, "cfg-url"],
  ]) {
    const page = await dialogPage({ get_config: { value: stored } });
    try {
      await page.emit("connection-status", readFixture("connection_status_connected.json"));
      await page.page.focus("#ob-symbol");
      await page.page.keyboard.type("MSFT");
      await page.page.keyboard.press("Escape");
      await page.idle();
      await page.page.keyboard.type("4003");
      await page.page.clock.runFor(1000);
      const typed = await page.run((id) => [document.activeElement.id, document.getElementById(id).value], field);
      assert.deepEqual(typed, [field, "4003"], stored.broker_type);
      assert.equal(await page.run(() => document.getElementById("ob-symbol").value), "MSFT", stored.broker_type);
      const lookups = (await page.calls()).filter(([command]) => command === "search_symbol");
      assert.deepEqual(lookups, [["search_symbol", { query: "MSFT" }]], stored.broker_type);
    } finally {
      await page.close();
    }
  }
});

test("a failed get_config opens the dialog with the fields as they were and logs the error", async () => {
  const page = await dialogPage({ get_config: { value: STORED_IBKR } });
  try {
    await page.run(() => openConfigModal());
    await page.run(() => closeConfigModal());
    await page.setReply("get_config", { error: "config store unreadable" });
    await page.run(() => openConfigModal());
    const shown = await dialog(page);
    assert.deepEqual([shown.open, shown.shown, shown.groups, shown.fields[1], shown.fields[5], shown.focus], [
      true,
      true,
      [false, true],
      "https://dx.example.test/dxsca-web",
      "17",
      "cfg-gateway",
    ]);
    const logged = page.consoleMessages.filter((message) => message.type === "error").map((message) => message.text);
    assert.deepEqual(logged, ["Failed to load config: config store unreadable"]);
  } finally {
    await page.close();
  }
});

test("the broker list switches the field groups; the password switch stays for later openings", async () => {
  const page = await dialogPage();
  try {
    await page.run(() => openConfigModal());
    await page.page.selectOption("#cfg-broker", "ibkr");
    assert.deepEqual((await dialog(page)).groups, [false, true]);
    await page.page.selectOption("#cfg-broker", "dxtrade");
    assert.deepEqual((await dialog(page)).groups, [true, false]);

    const passwordType = () => page.run(() => document.getElementById("cfg-pass").type);
    await page.page.fill("#cfg-pass", "hunter2");
    await page.page.click("#cfg-pass-toggle");
    assert.equal(await passwordType(), "text");
    await page.page.click("#cfg-cancel");
    await page.run(() => openConfigModal());
    assert.equal(await passwordType(), "text");
    await page.page.click("#cfg-pass-toggle");
    assert.equal(await passwordType(), "password");
  } finally {
    await page.close();
  }
});

test("a negative or fractional client id blocks the save, shown or hidden", async () => {
  const page = await dialogPage();
  try {
    await page.run(() => openConfigModal());
    for (const [broker, clientId] of [
      ["ibkr", "-3"],
      ["ibkr", "2001.9"],
      ["dxtrade", "-3"],
    ]) {
      await page.page.selectOption("#cfg-broker", "ibkr");
      await page.page.fill("#cfg-client-id", clientId);
      await page.page.selectOption("#cfg-broker", broker);
      await page.page.click("#cfg-save");
      await page.idle();
      assert.deepEqual(await saves(page), [], broker + " " + clientId);
      assert.equal((await dialog(page)).open, true);
    }
  } finally {
    await page.close();
  }
});

test("save sends every field, trimmed but the password, with a number or null client id", async () => {
  const page = await dialogPage();
  try {
    await page.run(() => openConfigModal());
    await page.page.selectOption("#cfg-broker", "ibkr");
    await page.page.fill("#cfg-gateway", " 10.0.0.5:4001 ");
    await page.page.fill("#cfg-client-id", "2001");
    await page.page.selectOption("#cfg-broker", "dxtrade");
    await page.page.fill("#cfg-user", "  trader ");
    await page.page.fill("#cfg-pass", " pass word ");
    await page.page.fill("#cfg-account", " D1001 ");
    await page.page.check("#cfg-allow-live");
    // Enter in the URL field submits like the Save button.
    await page.page.fill("#cfg-url", " https://dx.example.test/dxsca-web ");
    await page.page.press("#cfg-url", "Enter");
    await page.idle();
    const [sent] = await saves(page);
    assert.deepEqual(sent, {
      config: {
        broker_type: "dxtrade",
        base_url: "https://dx.example.test/dxsca-web",
        username: "trader",
        password: " pass word ",
        gateway_address: "10.0.0.5:4001",
        client_id: 2001,
        account_id: "D1001",
        allow_live: true,
      },
    });
    // The native reader's keys in its order, without the theme.
    assert.deepEqual(Object.keys(sent.config), Object.keys(NO_CONFIG).filter((key) => key !== "theme"));

    // A cleared client id is null; a number written with an exponent is its value.
    for (const [typed, clientId] of [
      ["", null],
      ["1e3", 1000],
      ["0", 0],
      ["3000000000", 3000000000],
    ]) {
      await page.run(() => openConfigModal());
      await page.page.selectOption("#cfg-broker", "ibkr");
      await page.page.fill("#cfg-client-id", typed);
      await page.page.click("#cfg-save");
      await page.idle();
      const config = (await saves(page)).at(-1).config;
      assert.deepEqual([config.broker_type, config.client_id], ["ibkr", clientId], typed);
    }
  } finally {
    await page.close();
  }
});

test("a save closes the dialog with Config saved; a failure keeps it open with the text", async () => {
  const page = await dialogPage({ save_config: { hold: true }, get_config: { value: STORED_IBKR } });
  try {
    for (const error of ["Failed to save credentials: locked", "invalid args `config`: " + MARKUP]) {
      await page.run(() => openConfigModal());
      await page.page.fill("#cfg-gateway", "edited");
      await page.page.click("#cfg-save");
      await page.settle("save_config", { error });
      assert.equal(await page.text("status-text"), "Save failed: " + error);
      const shown = await dialog(page);
      assert.deepEqual([shown.open, shown.shown, shown.fields[4]], [true, true, "edited"]);
      await page.run(() => closeConfigModal());
    }
    // Cancel keeps the edits until the next opening fills the stored values again.
    await page.run(() => openConfigModal());
    await page.page.fill("#cfg-gateway", "edited");
    await page.page.click("#cfg-cancel");
    assert.equal((await dialog(page)).open, false);
    await page.run(() => openConfigModal());
    assert.equal((await dialog(page)).fields[4], "127.0.0.1:4002");

    await page.page.click("#cfg-save");
    await page.settle("save_config", { value: null });
    assert.equal(await page.text("status-text"), "Config saved");
    assert.deepEqual(await openness(page), [false, false]);
    const injected = await page.run(() => [document.querySelectorAll("img").length, window.__injected ?? null]);
    assert.deepEqual(injected, [0, null]);
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});
