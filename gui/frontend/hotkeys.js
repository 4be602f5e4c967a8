// Trading hotkeys, the application keys and the hotkey splash.
"use strict";

const APP_KEYS = [
  ["Esc", "Config"],
  ["c", "Connect"],
  ["d", "Disconnect"],
  ["b", "Buy mode"],
  ["s", "Sell mode"],
  ["l", "Locate pane"],
  ["r", "Refresh"],
  ["t", "Cycle theme"],
  ["?", "This screen"],
];

// The trading actions a configured hotkey can name: the splash's label and what it does
// with the binding and the order bar's symbol.
const HOTKEY_ACTIONS = {
  limit_buy: { label: "Limit Buy", run: (binding, symbol) => sendHotkeyOrder(binding, symbol, "BUY", "LIMIT") },
  limit_sell: { label: "Limit Sell", run: (binding, symbol) => sendHotkeyOrder(binding, symbol, "SELL", "LIMIT") },
  market_buy: { label: "Market Buy", run: (binding, symbol) => sendHotkeyOrder(binding, symbol, "BUY", "MARKET") },
  market_sell: { label: "Market Sell", run: (binding, symbol) => sendHotkeyOrder(binding, symbol, "SELL", "MARKET") },
  close_position: {
    label: "Close Position",
    run: (binding, symbol) => closeHotkeyPosition(binding, symbol, 1.0, "Closing", "Closed"),
  },
  close_half: {
    label: "Close Half",
    run: (binding, symbol) => closeHotkeyPosition(binding, symbol, 0.5, "Closing half", "Closed half"),
  },
  fill_half_bp: { label: "50% Buying Power", run: () => fillQtyFromBP(0.5) },
  fill_full_bp: { label: "100% Buying Power", run: () => fillQtyFromBP(1.0) },
};

async function loadHotkeys() {
  try {
    const bindings = await invoke("get_hotkeys");
    const map = new Map();
    for (const binding of bindings) map.set(binding.key, binding);
    hotkeyMap = map;
  } catch (error) {
    console.error("Failed to load hotkeys:", error);
  }
}

// ---------------------------------------------------------------- hotkey splash

const SPLASH_TIMEOUT_MS = 4000;
const SPLASH_KEY_DELAY_MS = 50;
const SPLASH_FADE_MS = 300;
let splashTimer = null;
let splashHideTimer = null;
let splashKeyTimer = null;
let splashKeyHandler = null;

function splashRow(key, action) {
  const row = document.createElement("div");
  row.className = "splash-row";
  const keyText = document.createElement("span");
  keyText.className = "splash-key";
  keyText.textContent = key;
  const actionText = document.createElement("span");
  actionText.className = "splash-action";
  actionText.textContent = action;
  row.append(keyText, actionText);
  return row;
}

function splashTitle(text) {
  const title = document.createElement("div");
  title.className = "splash-col-title";
  title.textContent = text;
  return title;
}

function tradingKeyLabel(binding) {
  const label = Object.hasOwn(HOTKEY_ACTIONS, binding.action) ? HOTKEY_ACTIONS[binding.action].label : binding.action;
  return binding.quantity ? label + " (" + binding.quantity + ")" : label;
}

function showSplash() {
  $("splash-app-keys").replaceChildren(splashTitle("App"), ...APP_KEYS.map(([key, action]) => splashRow(key, action)));
  const tradingRows =
    hotkeyMap.size === 0
      ? [splashRow("No hotkeys configured", "")]
      : [...hotkeyMap.values()].map((binding) => splashRow(binding.key, tradingKeyLabel(binding)));
  $("splash-trade-keys").replaceChildren(splashTitle("Trading"), ...tradingRows);

  const splash = $("hotkey-splash");
  splash.style.display = "flex";
  splash.classList.remove("fade-out");
  splashOpen = true;
  clearTimeout(splashHideTimer);
  clearTimeout(splashTimer);
  removeSplashKeyHandler();
  splashTimer = setTimeout(dismissSplash, SPLASH_TIMEOUT_MS);
  // Not at once: the key press that opened the splash must not close it.
  splashKeyTimer = setTimeout(() => {
    splashKeyHandler = (event) => {
      event.preventDefault();
      clearTimeout(splashTimer);
      dismissSplash();
    };
    document.addEventListener("keydown", splashKeyHandler, { once: true });
  }, SPLASH_KEY_DELAY_MS);
}

// Also stops a handler still waiting to be attached, so none outlives its splash.
function removeSplashKeyHandler() {
  clearTimeout(splashKeyTimer);
  if (!splashKeyHandler) return;
  document.removeEventListener("keydown", splashKeyHandler);
  splashKeyHandler = null;
}

function dismissSplash() {
  if (!splashOpen) return;
  splashOpen = false;
  removeSplashKeyHandler();
  const splash = $("hotkey-splash");
  splash.classList.add("fade-out");
  splashHideTimer = setTimeout(() => {
    splash.style.display = "none";
    splash.classList.remove("fade-out");
  }, SPLASH_FADE_MS);
}

// ---------------------------------------------------------------- key texts

const MODIFIER_KEYS = new Set(["Control", "Alt", "Shift", "Meta"]);

// The key text of a key event: "Ctrl", "Alt", "Shift" as held, then the key value with a
// single ASCII letter upper-cased, joined by "+"; null for a modifier key on its own.
function normalizeKeyEvent(event) {
  if (MODIFIER_KEYS.has(event.key)) return null;
  const parts = [];
  if (event.ctrlKey) parts.push("Ctrl");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  parts.push(/^[a-z]$/i.test(event.key) ? event.key.toUpperCase() : event.key);
  return parts.join("+");
}

// ---------------------------------------------------------------- trading actions

// Runs a native call and shows its outcome in the order bar's status: the text that
// `statusOf` makes of its reply, or the error.
async function reportOrderCall(call, statusOf) {
  try {
    setOrderStatus(statusOf(await call()));
  } catch (error) {
    setOrderStatus("Error: " + error);
  }
}

// The binding's own quantity, else the order bar's; 0 when neither gives one.
function hotkeyQuantity(binding) {
  if (binding.quantity) return binding.quantity;
  return parseFloat($("ob-qty").value) || 0;
}

// Hotkey orders are always DAY orders and leave the order bar's fields as they are.
async function sendHotkeyOrder(binding, symbol, side, orderType) {
  const quantity = hotkeyQuantity(binding);
  if (quantity <= 0) {
    setOrderStatus("No quantity");
    return;
  }
  let price = null;
  if (orderType === "LIMIT") {
    price = getLimitPrice(symbol, side, binding.price_offset);
    if (price === null) {
      setOrderStatus("No price data");
      return;
    }
  }
  const [doing, done] = side === "BUY" ? ["Buying", "Bought"] : ["Selling", "Sold"];
  const order = quantity + " " + symbol + (price === null ? "" : " @ " + price);
  setOrderStatus(doing + " " + order + "...");
  await reportOrderCall(
    () => invoke("place_order", { symbol, side, orderType, quantity, price, tif: "DAY" }),
    () => done + " " + order,
  );
}

// Without a quote the close goes out with no price, which the native side sends at market.
// A press while a close of the symbol is still out, from a hotkey or the positions table,
// does nothing: the position it would close is the one already being closed. The side the
// price was made for goes along: the native side refuses a price made for the other side.
async function closeHotkeyPosition(binding, symbol, fraction, doing, done) {
  await positionCloses.run(symbol, async () => {
    const priceSide = getPositionSide(symbol);
    const price = getLimitPrice(symbol, priceSide, binding.price_offset);
    setOrderStatus(doing + " " + symbol + (price ? " @ " + price : "") + "...");
    await reportOrderCall(
      () => invoke("close_symbol_position", { symbol, fraction, price, priceSide }),
      (reply) => closeStatusText(reply, done + " " + symbol),
    );
  });
}

async function dispatchHotkey(binding) {
  const symbol = orderBarSymbol();
  if (!symbol) {
    setOrderStatus("Enter symbol first");
    return;
  }
  if (!connected) {
    setOrderStatus("Not connected");
    return;
  }
  if (!Object.hasOwn(HOTKEY_ACTIONS, binding.action)) {
    setOrderStatus("Unknown action: " + binding.action);
    return;
  }
  await HOTKEY_ACTIONS[binding.action].run(binding, symbol);
}

// ---------------------------------------------------------------- application keys

function chooseOrderSide(side) {
  setOrderSide(side);
  autoFillPrice(side);
  $("ob-symbol").focus();
}

// Matched on the key value as it is, so Shift or Caps Lock turn the letters off. The
// functions of the later scripts are looked up when a key is pressed.
const APPLICATION_KEYS = {
  "?": { when: () => true, act: () => showSplash() },
  t: { when: () => true, act: () => cycleTheme() },
  c: { when: () => !connected, act: () => handleConnect(), keepDefault: true },
  d: { when: () => connected, act: () => handleDisconnect(), keepDefault: true },
  b: { when: () => connected, act: () => chooseOrderSide("BUY") },
  s: { when: () => connected, act: () => chooseOrderSide("SELL") },
  l: { when: () => connected, act: () => toggleLocatePane() },
  r: { when: () => connected, act: () => handleRefresh() },
};

function handleApplicationKey(event) {
  if (!Object.hasOwn(APPLICATION_KEYS, event.key)) return;
  const key = APPLICATION_KEYS[event.key];
  if (!key.when()) return;
  if (!key.keepDefault) event.preventDefault();
  key.act();
}

// ---------------------------------------------------------------- document key handler

const FORM_FIELDS = new Set(["INPUT", "TEXTAREA", "SELECT"]);

function onDocumentKeyDown(event) {
  // The splash's own handler dismisses it.
  if (splashOpen) return;
  // Escape and Ctrl+w work from inside fields too.
  if (event.key === "Escape") {
    event.preventDefault();
    if (configModalOpen) closeConfigModal();
    else openConfigModal();
    return;
  }
  if (event.ctrlKey && event.key === "w") {
    event.preventDefault();
    invoke("close_window").catch(() => {});
    return;
  }
  if (configModalOpen) return;
  if (FORM_FIELDS.has(document.activeElement?.tagName)) return;
  const binding = hotkeyMap.get(normalizeKeyEvent(event));
  if (binding) {
    event.preventDefault();
    // A held key sends one order: only the press itself dispatches, not its auto-repeats.
    if (!event.repeat) dispatchHotkey(binding);
    return;
  }
  handleApplicationKey(event);
}

document.addEventListener("keydown", onDocumentKeyDown);
