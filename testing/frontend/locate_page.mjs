// The short-locate pane as its tests use it: offers on the page clock, a connected page with
// destinations, and what the pane shows. Shared by the short-locate test files.
import { openPage, readFixture } from "./page_harness.mjs";

export const QUOTED = readFixture("short_locate_quoted.json");
const CONNECTED = readFixture("connection_status_connected.json");
export const DISCONNECTED = readFixture("connection_status_disconnected.json");
// The page's clock starts at 2026-03-02T14:30:00Z; the fixture's offer lapses 45 s later.
export const START = Date.parse("2026-03-02T14:30:00Z");
export const expiresIn = (ms) => new Date(START + ms).toISOString();

export function quoted(id, expiresAt, more = {}) {
  return { ...QUOTED, id, quote: { ...QUOTED.quote, expiresAt }, ...more };
}

// A connected page with destinations, so updates open the pane.
export async function locatePage(replies = {}) {
  const page = await openPage({ replies });
  await page.emit("connection-status", CONNECTED);
  await page.emit("short-locate-destinations", ["NSDQ_SHORT_LOCATE", "ARCA"]);
  await page.dismissSplash();
  return page;
}

export function pane(page) {
  return page.run(() => ({
    open: document.getElementById("locate-pane").checkVisibility(),
    toggle: document.getElementById("locate-toggle").checkVisibility(),
    toggleActive: document.getElementById("locate-toggle").classList.contains("active"),
    quote: document.getElementById("locate-quote").checkVisibility(),
    active: activeLocate?.id ?? null,
    focus: document.activeElement.id,
  }));
}

export function quoteBlock(page) {
  return page.run(() =>
    ["lq-symbol", "lq-countdown", "lq-avail", "lq-rate", "lq-total"].map((id) => {
      const element = document.getElementById(id);
      return id === "lq-countdown" ? [element.textContent, element.className] : element.textContent;
    }),
  );
}

export function historyRows(page) {
  return page.run(() =>
    [...document.getElementById("locate-body").rows].map((row) => [
      ...[...row.cells].map((cell) => cell.textContent.replace(/\u202f/g, " ")),
      row.cells[3].style.color,
      row.style.opacity,
    ]),
  );
}

export async function declines(page) {
  return (await page.calls()).filter(([command]) => command === "decline_short_locate");
}
