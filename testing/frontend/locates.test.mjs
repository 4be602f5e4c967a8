// The short-locate pane: destinations, the request form, the offer with its countdown on the
// page's clock, accept and decline, the history, and the reset on disconnect.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage, readFixture } from "./page_harness.mjs";

const QUOTED = readFixture("short_locate_quoted.json");
const CONNECTED = readFixture("connection_status_connected.json");
const DISCONNECTED = readFixture("connection_status_disconnected.json");
// The page's clock starts at 2026-03-02T14:30:00Z; the fixture's offer lapses 45 s later.
const START = Date.parse("2026-03-02T14:30:00Z");
const expiresIn = (ms) => new Date(START + ms).toISOString();

function quoted(id, expiresAt, more = {}) {
  return { ...QUOTED, id, quote: { ...QUOTED.quote, expiresAt }, ...more };
}

// A connected page with destinations, so updates open the pane.
async function locatePage(replies = {}) {
  const page = await openPage({ replies });
  await page.emit("connection-status", CONNECTED);
  await page.emit("short-locate-destinations", ["NSDQ_SHORT_LOCATE", "ARCA"]);
  await page.dismissSplash();
  return page;
}

function pane(page) {
  return page.run(() => ({
    open: document.getElementById("locate-pane").checkVisibility(),
    toggle: document.getElementById("locate-toggle").checkVisibility(),
    toggleActive: document.getElementById("locate-toggle").classList.contains("active"),
    quote: document.getElementById("locate-quote").checkVisibility(),
    active: activeLocate?.id ?? null,
    focus: document.activeElement.id,
  }));
}

function quoteBlock(page) {
  return page.run(() =>
    ["lq-symbol", "lq-countdown", "lq-avail", "lq-rate", "lq-total"].map((id) => {
      const element = document.getElementById(id);
      return id === "lq-countdown" ? [element.textContent, element.className] : element.textContent;
    }),
  );
}

function historyRows(page) {
  return page.run(() =>
    [...document.getElementById("locate-body").rows].map((row) => [
      ...[...row.cells].map((cell) => cell.textContent.replace(/\u202f/g, " ")),
      row.cells[3].style.color,
      row.style.opacity,
    ]),
  );
}

async function declines(page) {
  return (await page.calls()).filter(([command]) => command === "decline_short_locate");
}

test("destination codes: labels without underscores and a trailing SHORT LOCATE, the first selected", async () => {
  const page = await openPage();
  try {
    const codes = ["GS_PRIME_SHORT_LOCATE", "ARCA", "SHORT_LOCATE_DESK", " EDGX_ ", "SHORT_LOCATE"];
    await page.emit("short-locate-destinations", codes);
    const options = () =>
      page.run(() => [...document.getElementById("loc-dest").options].map((o) => [o.value, o.text, o.selected]));
    assert.deepEqual(await options(), [
      ["GS_PRIME_SHORT_LOCATE", "GS PRIME", true],
      ["ARCA", "ARCA", false],
      ["SHORT_LOCATE_DESK", "SHORT LOCATE DESK", false],
      [" EDGX_ ", "EDGX", false],
      ["SHORT_LOCATE", "", false],
    ]);
    await page.dismissSplash();
    await page.page.click("#locate-toggle");
    assert.deepEqual(await pane(page), {
      open: true,
      toggle: true,
      toggleActive: true,
      quote: false,
      active: null,
      focus: "loc-symbol",
    });
    // An empty list hides the button and empties the list; the open pane stays open.
    await page.emit("short-locate-destinations", []);
    assert.deepEqual(await options(), []);
    assert.deepEqual(await pane(page), {
      open: true,
      toggle: false,
      toggleActive: true,
      quote: false,
      active: null,
      focus: "loc-symbol",
    });
    await page.page.click("#locate-close");
    assert.equal((await pane(page)).open, false);
    assert.equal((await pane(page)).toggleActive, false);
  } finally {
    await page.close();
  }
});

test("request form: fields checked in order, symbol upper-cased, quantity cut to an integer", async () => {
  const cases = [
    // symbol, quantity, destinations, status, request sent
    [
      "  abc ",
      "12.7",
      ["NSDQ_SHORT_LOCATE"],
      "Locate requested for ABC",
      { symbol: "ABC", quantity: 12, destination: "NSDQ_SHORT_LOCATE" },
    ],
    ["", "100", ["ARCA"], "Enter symbol", null],
    ["  ", "", [], "Enter symbol", null],
    ["abc", "0", ["ARCA"], "Enter quantity", null],
    ["abc", "-5", ["ARCA"], "Enter quantity", null],
    ["abc", "", ["ARCA"], "Enter quantity", null],
    ["abc", "100", [], "No destination", null],
  ];
  const page = await locatePage();
  try {
    await page.page.click("#locate-toggle");
    for (const [symbol, quantity, destinations, status, request] of cases) {
      await page.emit("short-locate-destinations", destinations);
      await page.page.fill("#loc-symbol", symbol);
      await page.page.fill("#loc-qty", quantity);
      const before = (await page.calls()).length;
      await page.page.click("#loc-submit");
      await page.idle();
      assert.equal(await page.text("loc-status"), status, `${symbol}/${quantity}`);
      const sent = (await page.calls()).slice(before).filter(([command]) => command === "request_short_locate");
      assert.deepEqual(sent, request ? [["request_short_locate", request]] : []);
    }
    assert.deepEqual(await page.problems(), []);
  } finally {
    await page.close();
  }
});

test("a request in flight disables its button; Enter in the symbol field sends one request", async () => {
  const page = await locatePage({ request_short_locate: { hold: true } });
  try {
    await page.page.click("#locate-toggle");
    await page.page.fill("#loc-symbol", "gme");
    await page.page.press("#loc-symbol", "Enter");
    assert.equal(await page.text("loc-status"), "Requesting...");
    assert.equal(await page.run(() => document.getElementById("loc-submit").disabled), true);
    // A second Enter while the first is in flight sends nothing.
    await page.page.press("#loc-symbol", "Enter");
    await page.settle("request_short_locate", { error: "Not connected" });
    assert.equal(await page.text("loc-status"), "Error: Not connected");
    assert.equal(await page.run(() => document.getElementById("loc-submit").disabled), false);
    const sent = (await page.calls()).filter(([command]) => command === "request_short_locate");
    assert.deepEqual(sent, [
      ["request_short_locate", { symbol: "GME", quantity: 100, destination: "NSDQ_SHORT_LOCATE" }],
    ]);
    // The page stays where it is: the form is never submitted.
    assert.equal(await page.run(() => location.pathname), "/index.html");
  } finally {
    await page.close();
  }
});

test("updates: history upserted newest first, the offer shown, the pane opened with focus", async () => {
  const page = await locatePage();
  try {
    await page.page.focus("#ob-symbol");
    for (const payload of [null, {}, { ...QUOTED, id: "" }]) await page.emit("short-locate-update", payload);
    assert.equal(await page.run(() => locateHistory.length), 0);
    assert.equal((await pane(page)).open, false);

    await page.emit("short-locate-update", QUOTED);
    assert.deepEqual(await pane(page), {
      open: true,
      toggle: true,
      toggleActive: true,
      quote: true,
      active: "LOC-1",
      focus: "loc-symbol",
    });
    assert.deepEqual(await quoteBlock(page), ["GME", ["45s", ""], "12,500", "$0.0125", "$12.50"]);

    const pending = {
      id: "LOC-2",
      symbol: "AMC",
      requestedQuantity: 300,
      status: "PENDING",
      quote: null,
      createdAt: "",
    };
    await page.emit("short-locate-update", pending);
    // An update for another request leaves the offer alone.
    assert.equal((await pane(page)).active, "LOC-1");
    await page.emit("short-locate-update", { ...pending, status: "FAILED" });
    await page.emit("short-locate-update", { id: "LOC-3" });
    assert.deepEqual(await historyRows(page), [
      ["?", "0", "--", "?", "--", "", ""],
      ["AMC", "300", "--", "FAILED", "--", "var(--negative)", "0.5"],
      ["GME", "12,500", "$0.0125", "QUOTED", "9:29:58 AM", "var(--accent)", ""],
    ]);
    assert.equal(await page.run(() => document.getElementById("locate-empty").checkVisibility()), false);

    // The offer's own request, settled: the offer goes, the row keeps its place.
    await page.emit("short-locate-update", { ...QUOTED, status: "ACCEPTED" });
    assert.deepEqual((await historyRows(page))[2], [
      "GME",
      "12,500",
      "$0.0125",
      "ACCEPTED",
      "9:29:58 AM",
      "var(--positive)",
      "0.5",
    ]);
    assert.equal((await pane(page)).quote, false);
    const declined = { ...pending, id: "LOC-4", status: "DECLINED", createdAt: "not a time" };
    await page.emit("short-locate-update", declined);
    await page.emit("short-locate-update", { ...declined, id: "LOC-5", status: "EXPIRED" });
    const statuses = (await historyRows(page)).map((row) => [row[3], row[5], row[6]]);
    assert.deepEqual(statuses.slice(0, 2), [
      ["EXPIRED", "var(--negative)", "0.5"],
      ["DECLINED", "var(--negative)", "0.5"],
    ]);
    await page.page.clock.runFor(60_000);
    assert.deepEqual(await declines(page), []);
  } finally {
    await page.close();
  }
});

test("with the Locate button hidden an update is only recorded", async () => {
  const page = await openPage();
  try {
    await page.emit("short-locate-update", QUOTED);
    assert.deepEqual(await pane(page), {
      open: false,
      toggle: false,
      toggleActive: false,
      quote: false,
      active: "LOC-1",
      focus: "",
    });
    assert.equal(await page.run(() => locateHistory.length), 1);
    // The locate key still opens the pane, where a request stops at the missing destination.
    await page.dismissSplash();
    await page.run(() => toggleLocatePane());
    await page.page.fill("#loc-symbol", "gme");
    await page.page.click("#loc-submit");
    assert.equal(await page.text("loc-status"), "No destination");
  } finally {
    await page.close();
  }
});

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

test("markup in locate texts is shown as text", async () => {
  const MARKUP = '<img src=x onerror="window.__injected=1">';
  const page = await locatePage({ accept_short_locate: { error: MARKUP } });
  try {
    await page.emit("short-locate-update", { ...QUOTED, symbol: MARKUP, status: MARKUP });
    await page.emit("short-locate-update", { ...QUOTED, id: "LOC-2", symbol: MARKUP });
    await page.page.click("#lq-accept");
    await page.idle();
    assert.equal(await page.text("lq-symbol"), MARKUP);
    assert.deepEqual(
      (await historyRows(page)).map((row) => [row[0], row[3]]),
      [
        [MARKUP, "QUOTED"],
        [MARKUP, MARKUP],
      ],
    );
    assert.equal(await page.text("loc-status"), "Accept error: " + MARKUP);
    const injected = await page.run(() => [document.querySelectorAll("img").length, window.__injected ?? null]);
    assert.deepEqual(injected, [0, null]);
  } finally {
    await page.close();
  }
});
