// The short-locate offer: its countdown on the page clock, expiry, a newer offer, accept and
// decline, and the reset on disconnect.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  DISCONNECTED,
  QUOTED,
  START,
  declines,
  expiresIn,
  historyRows,
  locatePage,
  pane,
  quoteBlock,
  quoted,
} from "./locate_page.mjs";

test("countdown: seconds rounded up, warning at 30, urgent at 10, then Expired and one decline", async () => {
  const page = await locatePage();
  try {
    await page.emit("short-locate-update", quoted("LOC-1", expiresIn(30_500)));
    const countdown = async () => (await quoteBlock(page))[1];
    const steps = [
      [0, ["31s", ""]],
      [500, ["31s", ""]],
      [500, ["30s", "warning"]],
      [19_000, ["11s", "warning"]],
      [1000, ["10s", "urgent"]],
      [9000, ["1s", "urgent"]],
    ];
    for (const [ms, shown] of steps) {
      await page.page.clock.runFor(ms);
      assert.deepEqual(await countdown(), shown, `after ${ms} ms`);
    }
    assert.deepEqual(await declines(page), []);
    await page.page.clock.runFor(1000);
    assert.deepEqual(await countdown(), ["Expired", "urgent"]);
    assert.deepEqual(await declines(page), [["decline_short_locate", { locateId: "LOC-1" }]]);
    assert.deepEqual([(await pane(page)).quote, (await pane(page)).active], [false, null]);
    await page.page.clock.runFor(10_000);
    assert.equal((await declines(page)).length, 1);
    assert.equal(await page.run(() => locateCountdownTimer), null);
    // The page sets no status itself: the history still shows the broker's QUOTED.
    assert.equal((await historyRows(page))[0][3], "QUOTED");
  } finally {
    await page.close();
  }
});

test("countdown: each tick reads the clock, so a jump is followed", async () => {
  const page = await locatePage();
  try {
    await page.emit("short-locate-update", quoted("LOC-1", expiresIn(40_000)));
    await page.page.clock.setSystemTime(START + 25_000);
    await page.page.clock.runFor(1000);
    assert.deepEqual((await quoteBlock(page))[1], ["14s", "warning"]);
  } finally {
    await page.close();
  }
});

test("an offer already past its expiry is declined at once and hidden; its decline failing shows nothing", async () => {
  const page = await locatePage({ decline_short_locate: { error: "Locate not found" } });
  try {
    await page.run(() => (document.getElementById("loc-status").textContent = "Locate requested for GME"));
    await page.emit("short-locate-update", quoted("LOC-1", expiresIn(-5000)));
    assert.deepEqual(await declines(page), [["decline_short_locate", { locateId: "LOC-1" }]]);
    assert.deepEqual((await quoteBlock(page))[1], ["Expired", "urgent"]);
    const { quote, active, open } = await pane(page);
    assert.deepEqual([quote, active, open], [false, null, true]);
    await page.page.clock.runFor(5000);
    assert.equal((await declines(page)).length, 1);
    assert.equal(await page.text("loc-status"), "Locate requested for GME");
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});

test("an offer without a readable expiry has no countdown and stays", async () => {
  const page = await locatePage();
  try {
    await page.emit("short-locate-update", quoted("LOC-1", expiresIn(20_000)));
    assert.deepEqual((await quoteBlock(page))[1], ["20s", "warning"]);
    for (const expiresAt of ["", "in a while", null]) {
      await page.emit("short-locate-update", quoted("LOC-1", expiresAt));
      assert.deepEqual((await quoteBlock(page))[1], ["", ""], String(expiresAt));
    }
    await page.page.clock.runFor(60_000);
    assert.deepEqual(await declines(page), []);
    assert.equal((await pane(page)).quote, true);
  } finally {
    await page.close();
  }
});

test("a newer offer replaces the shown one and restarts the countdown; the first is never declined", async () => {
  const page = await locatePage();
  try {
    await page.emit("short-locate-update", quoted("LOC-1", expiresIn(5000)));
    await page.emit("short-locate-update", quoted("LOC-2", expiresIn(20_000), { symbol: "AMC" }));
    assert.deepEqual((await quoteBlock(page)).slice(0, 2), ["AMC", ["20s", "warning"]]);
    await page.page.clock.runFor(10_000);
    assert.deepEqual(await declines(page), []);
    // The same request quoted again with a new expiry starts again from it.
    await page.emit("short-locate-update", quoted("LOC-2", expiresIn(70_000), { symbol: "AMC" }));
    assert.deepEqual((await quoteBlock(page))[1], ["60s", ""]);
    await page.page.clock.runFor(59_000);
    assert.deepEqual((await quoteBlock(page))[1], ["1s", "urgent"]);
    await page.page.clock.runFor(1000);
    assert.deepEqual(await declines(page), [["decline_short_locate", { locateId: "LOC-2" }]]);
    assert.deepEqual(
      (await historyRows(page)).map((row) => [row[0], row[3]]),
      [
        ["AMC", "QUOTED"],
        ["GME", "QUOTED"],
      ],
    );
  } finally {
    await page.close();
  }
});

test("accept and decline name the request pressed on, whatever arrives before their reply", async () => {
  const page = await locatePage({ accept_short_locate: { hold: true }, decline_short_locate: { hold: true } });
  try {
    // Without an offer the buttons do nothing.
    await page.run(() => {
      document.getElementById("lq-accept").click();
      document.getElementById("lq-decline").click();
    });
    assert.ok(!(await page.commands()).some((command) => /accept|decline/.test(command)));

    await page.emit("short-locate-update", QUOTED);
    await page.page.click("#lq-accept");
    await page.page.click("#lq-decline");
    const buttons = () => page.run(() => ["lq-accept", "lq-decline"].map((id) => document.getElementById(id).disabled));
    assert.deepEqual(await buttons(), [true, true]);
    assert.deepEqual((await page.calls()).slice(-2), [
      ["accept_short_locate", { locateId: "LOC-1" }],
      ["decline_short_locate", { locateId: "LOC-1" }],
    ]);
    // The broker's update comes first and removes the offer; the replies still name GME.
    await page.emit("short-locate-update", { ...QUOTED, status: "ACCEPTED" });
    await page.emit("short-locate-update", quoted("LOC-2", expiresIn(30_000), { symbol: "AMC" }));
    await page.settle("accept_short_locate", { value: null });
    assert.equal(await page.text("loc-status"), "Accepted GME");
    assert.deepEqual(await buttons(), [false, true]);
    await page.settle("decline_short_locate", { error: "Locate already accepted" });
    assert.equal(await page.text("loc-status"), "Decline error: Locate already accepted");

    await page.page.click("#lq-decline");
    await page.settle("decline_short_locate", { value: null });
    assert.equal(await page.text("loc-status"), "Declined AMC");
    await page.page.click("#lq-accept");
    await page.settle("accept_short_locate", { error: "Offer expired" });
    assert.equal(await page.text("loc-status"), "Accept error: Offer expired");
    // The page changes the offer only through updates.
    assert.equal((await pane(page)).active, "LOC-2");
  } finally {
    await page.close();
  }
});

test("the automatic decline goes out while an accept of the same offer is pending", async () => {
  const page = await locatePage({ accept_short_locate: { hold: true } });
  try {
    await page.emit("short-locate-update", quoted("LOC-1", expiresIn(3000)));
    await page.page.click("#lq-accept");
    await page.page.clock.runFor(3000);
    assert.deepEqual(await declines(page), [["decline_short_locate", { locateId: "LOC-1" }]]);
    await page.settle("accept_short_locate", { value: null });
    assert.equal(await page.text("loc-status"), "Accepted GME");
  } finally {
    await page.close();
  }
});

test("disconnect clears the pane, stops the countdown without declining and keeps the destinations", async () => {
  const page = await locatePage();
  try {
    await page.emit("short-locate-update", quoted("LOC-1", expiresIn(20_000)));
    await page.emit("short-locate-update", { ...QUOTED, id: "LOC-2", status: "FAILED", quote: null });
    await page.emit("connection-status", DISCONNECTED);
    const { open, toggle, toggleActive, quote, active } = await pane(page);
    assert.deepEqual([open, toggle, toggleActive, quote, active], [false, false, false, false, null]);
    assert.deepEqual(await historyRows(page), []);
    assert.deepEqual(await page.run(() => [locateHistory.length, locateCountdownTimer]), [0, null]);
    assert.equal(await page.run(() => document.getElementById("loc-dest").options.length), 2);
    await page.page.clock.runFor(60_000);
    assert.deepEqual(await declines(page), []);
    // Reopened, the pane shows the empty history.
    await page.run(() => toggleLocatePane());
    assert.equal(await page.run(() => document.getElementById("locate-empty").checkVisibility()), true);
  } finally {
    await page.close();
  }
});
