// The short-locate pane: destinations, the request form, the history of updates, and texts
// shown as text. (The offer, its countdown, accept and decline are in locate_offers.)
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage } from "./page_harness.mjs";
import { QUOTED, declines, historyRows, locatePage, pane, quoteBlock } from "./locate_page.mjs";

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
