// The order bar as its tests use it: the native side's answers, a connected page, and what
// the bar shows. Shared by the order bar's test files.
import { openPage, readFixture } from "./page_harness.mjs";

export const CONNECTED = readFixture("connection_status_connected.json");
export const DISCONNECTED = readFixture("connection_status_disconnected.json");
export const STATE_UPDATE = readFixture("state_update.json");
// The native side's answers: from an instrument with borrow fields, and from a search match,
// which has no borrow status.
export const APPLE = readFixture("symbol_info_instrument.json");
export const MICROSOFT = readFixture("symbol_info_match.json");
export const MARKUP = '<img src=x onerror="window.__injected=1">';

// A state update of the fixture with some of its keys replaced.
export function stateWith(changes) {
  return { state: { ...STATE_UPDATE.state, ...changes } };
}

export async function connectedPage(replies = {}) {
  const page = await openPage({ replies });
  await page.emit("connection-status", CONNECTED);
  await page.dismissSplash();
  return page;
}

export function bar(page) {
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

export function injectedElements(page) {
  return page.run(() => [document.querySelectorAll("img").length, window.__injected ?? null]);
}

export async function searches(page) {
  return (await page.calls()).filter(([command]) => command === "search_symbol").map(([, args]) => args.query);
}

export async function subscriptions(page) {
  return (await page.calls()).filter(([command]) => command === "subscribe_quotes").map(([, args]) => args.symbols);
}
