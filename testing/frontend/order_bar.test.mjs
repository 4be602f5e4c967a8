// The order bar against the mock bridge: the delayed and the immediate symbol lookup, what
// each lookup outcome shows, and the quote and borrow badge drawn from state updates. (The
// price and buying-power fills and SEND are in order_bar_send.)
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  APPLE,
  CONNECTED,
  DISCONNECTED,
  MARKUP,
  MICROSOFT,
  STATE_UPDATE,
  bar,
  connectedPage,
  injectedElements,
  searches,
  stateWith,
  subscriptions,
} from "./order_bar_page.mjs";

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
      query: "msft",
      reply: { value: MICROSOFT },
      shown: ["Microsoft Corporation", "|", ""],
      subscribed: [["MSFT"]],
    },
    {
      name: "a null borrow status too",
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
