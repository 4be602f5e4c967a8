// The page as the keyboard tests use it: the default bindings, the page's functions replaced
// by recorders, and what a key press caused. Shared by the keyboard's test files.
import { openPage, readFixture } from "./page_harness.mjs";

export const CONNECTED = readFixture("connection_status_connected.json");
export const STATE_UPDATE = readFixture("state_update.json");

// A hotkey order in flight, as the order bar writes it ("Sending...").
export const IN_FLIGHT = "...";

// What get_hotkeys gives for a configuration file that names no hotkeys.
export const DEFAULT_BINDINGS = [
  { key: "Shift+!", action: "limit_buy", quantity: 1.0, price_offset: null },
  { key: "Shift+@", action: "limit_buy", quantity: 2.0, price_offset: null },
  { key: "Alt+1", action: "limit_sell", quantity: 1.0, price_offset: 0.05 },
  { key: "Alt+2", action: "limit_sell", quantity: 2.0, price_offset: 0.05 },
  { key: "Shift+C", action: "close_half", quantity: null, price_offset: null },
  { key: "Shift+X", action: "close_position", quantity: null, price_offset: null },
];

export const MODIFIERS = ["Shift", "Control", "Alt", "Meta"];

const RECORDED = [
  "openConfigModal",
  "closeConfigModal",
  "setOrderSide",
  "autoFillPrice",
  "fillQtyFromBP",
  "toggleLocatePane",
  "handleConnect",
  "handleDisconnect",
  "handleRefresh",
  "cycleTheme",
  "showSplash",
];

// Replaces the page's functions named in RECORDED by recorders (showSplash and cycleTheme
// keep working), and notes for every key press but a modifier's whether its default action
// was suppressed.
export function recordCalls(page) {
  return page.run(([names, modifiers]) => {
    window.recorded = [];
    for (const name of names) {
      const original = window[name];
      const passOn = name === "showSplash" || name === "cycleTheme";
      window[name] = (...args) => {
        window.recorded.push([name, ...args]);
        return passOn ? original(...args) : undefined;
      };
    }
    window.suppressed = [];
    window.addEventListener("keydown", (event) => {
      if (!modifiers.includes(event.key)) window.suppressed.push(event.defaultPrevented);
    });
  }, [RECORDED, MODIFIERS]);
}

// The page with `bindings` loaded, connected (or not) with the fixture state drawn, the
// splash gone and the recorders in place.
export async function hotkeyPage({ bindings = DEFAULT_BINDINGS, isConnected = true, replies = {} } = {}) {
  const page = await openPage({ replies: { get_hotkeys: { value: bindings }, ...replies } });
  if (isConnected) await page.emit("connection-status", CONNECTED);
  await page.emit("state-update", STATE_UPDATE);
  await page.dismissSplash();
  await recordCalls(page);
  return page;
}

// The native calls and recorded functions that `act` caused, and the suppressed flags of
// its key presses.
export async function effectsOf(page, act) {
  const before = await page.run(() => [window.__mock.calls.length, window.recorded.length, window.suppressed.length]);
  await act();
  await page.idle();
  return page.run(
    ([calls, recorded, suppressed]) => ({
      calls: window.__mock.calls.slice(calls).filter(([command]) => command !== "save_theme"),
      recorded: window.recorded.slice(recorded),
      suppressed: window.suppressed.slice(suppressed),
    }),
    before,
  );
}

export function setField(page, id, value) {
  return page.run(([fieldId, text]) => (document.getElementById(fieldId).value = text), [id, value]);
}

export function focus(page, id) {
  return page.run((elementId) => document.getElementById(elementId).focus(), id);
}

export function blur(page) {
  return page.run(() => document.activeElement?.blur());
}
