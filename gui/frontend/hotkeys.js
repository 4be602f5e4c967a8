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

const ACTION_LABELS = {
  limit_buy: "Limit Buy",
  limit_sell: "Limit Sell",
  market_buy: "Market Buy",
  market_sell: "Market Sell",
  close_position: "Close Position",
  close_half: "Close Half",
  fill_half_bp: "50% Buying Power",
  fill_full_bp: "100% Buying Power",
};

const SPLASH_TIMEOUT_MS = 4000;
const SPLASH_KEY_DELAY_MS = 50;
const SPLASH_FADE_MS = 300;
let splashTimer = null;
let splashHideTimer = null;
let splashKeyHandler = null;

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
  const label = Object.hasOwn(ACTION_LABELS, binding.action) ? ACTION_LABELS[binding.action] : binding.action;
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
  setTimeout(() => {
    if (!splashOpen) return;
    splashKeyHandler = (event) => {
      event.preventDefault();
      clearTimeout(splashTimer);
      dismissSplash();
    };
    document.addEventListener("keydown", splashKeyHandler, { once: true });
  }, SPLASH_KEY_DELAY_MS);
}

function removeSplashKeyHandler() {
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
