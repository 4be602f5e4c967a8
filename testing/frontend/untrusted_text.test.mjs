// Texts from the broker, the configuration and errors reach the page as text: a value
// holding markup shows as those characters wherever the page can show it, and no element
// comes of it.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage, readFixture } from "./page_harness.mjs";

const MARKUP = '<img src=x onerror="window.__injected=1">';
const STATE_UPDATE = readFixture("state_update.json");

function injectedElements(page) {
  return page.run(() => [document.querySelectorAll("img").length, window.__injected ?? null]);
}

test("markup in broker, configuration and error texts is shown as text", async () => {
  const page = await openPage({
    replies: {
      get_hotkeys: { value: [{ key: MARKUP, action: MARKUP, quantity: 2.0, price_offset: null }] },
      get_config: { value: { ...readFixture("config_payload.json"), broker_type: MARKUP } },
      get_short_locate_destinations: { value: [MARKUP] },
    },
  });
  try {
    const account = {
      ...STATE_UPDATE.state.current_account,
      id: MARKUP,
      accountCode: MARKUP,
      tradeAssetTypes: [MARKUP],
      currency: MARKUP,
    };
    await page.emit("state-update", { state: { ...STATE_UPDATE.state, current_account: account, accounts: [account] } });
    await page.dismissSplash();
    await page.page.click("#connect-btn");
    await page.idle();
    await page.emit("connection-status", readFixture("connection_status_connected.json"));
    const shown = await page.run(() => ({
      status: document.getElementById("status-text").textContent,
      desc: document.getElementById("account-desc").textContent,
      account: document.getElementById("account-select").options[0].text,
      destination: document.getElementById("loc-dest").options[0].value,
      splash: document.getElementById("splash-trade-keys").textContent,
    }));
    assert.deepEqual(shown, {
      status: MARKUP,
      desc: [MARKUP, "Paper", MARKUP, MARKUP].join(" \u00b7 "),
      account: [MARKUP, MARKUP, "Paper"].join(" \u00b7 "),
      destination: MARKUP,
      splash: "Trading" + MARKUP + MARKUP + " (2)",
    });

    for (const [command, run, prefix] of [
      ["refresh", () => void handleRefresh(), "Refresh error: "],
      ["switch_account", () => void handleAccountSwitch(), "Switch failed: "],
      ["disconnect", () => void handleDisconnect(), "Error: "],
    ]) {
      await page.setReply(command, { error: MARKUP });
      await page.run(run);
      await page.idle();
      assert.equal(await page.text("status-text"), prefix + MARKUP, command);
    }
    await page.setReply("connect", { error: MARKUP });
    await page.emit("connection-status", readFixture("connection_status_disconnected.json"));
    await page.page.click("#connect-btn");
    await page.idle();
    assert.equal(await page.text("status-text"), "Error: " + MARKUP);

    assert.deepEqual(await injectedElements(page), [0, null]);
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});
