// The page's shared script, loaded first: themes and layout, the page state kept between
// native events, the connection actions, the handlers of the native events and start-up.
// The views, order bar, hotkeys, short-locate pane and configuration dialog have a file each. The page reaches the native
// side only through the shell's bridge. Every text that comes from the broker, the
// configuration or an error is put into the page as text (textContent, DOM nodes), never
// as markup: the policy stops scripts, not injected elements.
"use strict";

const bridge = window.__KESTRUNE__;

function $(id) {
  return document.getElementById(id);
}

// Calls a native command; commands without arguments are sent none.
function invoke(command, args) {
  return args === undefined ? bridge.invoke(command) : bridge.invoke(command, args);
}

// ---------------------------------------------------------------- themes

const THEMES = ["default", "terminal", "cyberpunk", "blood", "metal"];
const THEME_LABELS = ["Default", "Terminal Green", "Neon Cyberpunk", "Blood Red", "Metal"];
let currentThemeIndex = 0;

function applyTheme(themeName) {
  const name = themeName || "default";
  if (name === "default") {
    document.documentElement.removeAttribute("data-theme");
  } else {
    document.documentElement.setAttribute("data-theme", name);
  }
  currentThemeIndex = Math.max(THEMES.indexOf(name), 0);
}

function cycleTheme() {
  currentThemeIndex = (currentThemeIndex + 1) % THEMES.length;
  const name = THEMES[currentThemeIndex];
  applyTheme(name);
  invoke("save_theme", { theme: name }).catch((error) => console.error("Failed to save theme:", error));
  setOrderStatus("Theme: " + THEME_LABELS[currentThemeIndex]);
}

// ---------------------------------------------------------------- resize handle

// Each section keeps at least this share of the height the two divide.
const MIN_SECTION_SHARE = 0.15;
let drag = null;

function usableHeight() {
  return $("main-area").clientHeight - $("resize-handle").offsetHeight;
}

function setSectionShares(positionsShare, ordersShare) {
  $("positions-section").style.flexGrow = String(positionsShare);
  $("orders-section").style.flexGrow = String(ordersShare);
}

$("resize-handle").addEventListener("mousedown", (event) => {
  event.preventDefault();
  const height = usableHeight();
  drag = {
    startY: event.clientY,
    positionsShare: $("positions-section").offsetHeight / height,
    ordersShare: $("orders-section").offsetHeight / height,
  };
  $("resize-handle").classList.add("dragging");
  document.body.style.cursor = "ns-resize";
  document.body.style.userSelect = "none";
});

document.addEventListener("mousemove", (event) => {
  if (!drag) return;
  const moved = (event.clientY - drag.startY) / usableHeight();
  let positionsShare = drag.positionsShare + moved;
  let ordersShare = drag.ordersShare - moved;
  if (positionsShare < MIN_SECTION_SHARE) {
    positionsShare = MIN_SECTION_SHARE;
    ordersShare = 1 - MIN_SECTION_SHARE;
  }
  if (ordersShare < MIN_SECTION_SHARE) {
    ordersShare = MIN_SECTION_SHARE;
    positionsShare = 1 - MIN_SECTION_SHARE;
  }
  setSectionShares(positionsShare, ordersShare);
});

document.addEventListener("mouseup", () => {
  if (!drag) return;
  drag = null;
  $("resize-handle").classList.remove("dragging");
  document.body.style.cursor = "";
  document.body.style.userSelect = "";
});

// ---------------------------------------------------------------- page state

let connected = false;
let currentBrokerLabel = "Disconnected";
let updatePending = false;
const sessionOrders = new Map();
const currentPrices = new Map();
let currentMetrics = null;
let cachedPositions = new Map();
let hotkeyMap = new Map();
let splashOpen = false;

// The price of a limit order on the quote: BUY from the bid, any other side from the ask,
// each falling back to the last price; rounded to cents, halves upward. Null without a price.
function getLimitPrice(symbol, side, offset) {
  const quote = currentPrices.get(symbol);
  if (!quote) return null;
  const shift = offset ?? 0;
  const quoted = side === "BUY" ? quote.bid : quote.ask;
  const base = quoted ? quoted : quote.last;
  if (!base) return null;
  const price = side === "BUY" ? base + shift : base - shift;
  return Math.round(price * 100) / 100;
}

// TWS lists an option or a future under the symbol of its underlying, and a share held in
// another currency under the symbol of its US listing; such a record names its contract, and
// only what the program's own stock order trades, the US stock, is closed here. A record
// without a contract, or a stock whose currency is not given, is that stock.
function isOwnOrderStock(contract) {
  return !contract || (contract.securityType === "STK" && (contract.currency ?? "USD") === "USD");
}

// The name a position or order is shown under, so that it is never taken for the US stock of
// its symbol: another contract as itself, its local symbol and type; a share of another
// listing with its currency.
function contractLabel(symbol, contract) {
  if (isOwnOrderStock(contract)) return symbol;
  if (contract.securityType === "STK") return symbol + " " + contract.currency;
  return (contract.localSymbol || symbol) + " " + contract.securityType;
}

// The cell of a row's label; another contract's may take two smaller lines of the row, so that
// it reads whole in a narrow column.
function contractCell(row, symbol, contract) {
  return td(row, contractLabel(symbol, contract), isOwnOrderStock(contract) ? undefined : "contract");
}

// Each US stock position's signed quantity under its symbol and its position code, the first
// position keeping a key that several share: the position the native close of that key takes.
function cachePositions(positions) {
  cachedPositions = new Map();
  for (const position of positions) {
    if (!isOwnOrderStock(position.contract)) continue;
    for (const key of [position.symbol, position.positionKey?.positionCode]) {
      if (key && !cachedPositions.has(key)) cachedPositions.set(key, position.quantity ?? 0);
    }
  }
}

// The side of the quote that prices a close of the symbol, upper-cased as the native close
// looks it up: a long position is sold, anything else bought.
function getPositionSide(symbol) {
  return (cachedPositions.get(symbol.toUpperCase()) ?? 0) > 0 ? "SELL" : "BUY";
}

const brokerNames = { dxtrade: "dxTrade", ibkr: "IBKR" };

function brokerLabelOf(type) {
  return Object.hasOwn(brokerNames, type) ? brokerNames[type] : type;
}

function brokerLabel() {
  return brokerLabelOf($("cfg-broker").value);
}

// Selects the configured broker in the configuration form. A type the form does not
// offer gets an option of its own, so the form still holds it and it shows as it is.
function setConfiguredBroker(brokerType) {
  const type = brokerType || "dxtrade";
  const field = $("cfg-broker");
  if (![...field.options].some((option) => option.value === type)) {
    const option = document.createElement("option");
    option.value = type;
    option.textContent = type;
    field.append(option);
  }
  field.value = type;
}

// A status line shows as many lines as it has room for and scrolls through the rest, so a
// reason too long for the line (a server's error page) can still be read in full. Each new
// text shows from its start.
function showStatusText(element, text) {
  element.textContent = text;
  element.scrollTop = 0;
}

function setStatus(text) {
  showStatusText($("status-text"), text);
}

function setOrderStatus(text) {
  showStatusText($("ob-status"), text);
}

// ---------------------------------------------------------------- connection actions

const ELLIPSIS = "\u2026";

// A connect the page asked for is under way until its "connection-status" arrives or the
// call fails: a further connect key or click starts nothing.
let connectUnderWay = false;

async function handleConnect() {
  if (connectUnderWay) return;
  connectUnderWay = true;
  const button = $("connect-btn");
  button.disabled = true;
  try {
    const config = await invoke("get_config");
    setConfiguredBroker(config.broker_type);
    currentBrokerLabel = brokerLabel();
    setStatus("Connecting to " + currentBrokerLabel + ELLIPSIS);
    await invoke("connect");
  } catch (error) {
    setStatus("Error: " + error);
    button.disabled = false;
    connectUnderWay = false;
    return;
  }
  // The button stays disabled until "connection-status" arrives.
  invoke("get_short_locate_destinations").then(
    (codes) => {
      if (Array.isArray(codes) && codes.length > 0) updateLocateDestinations(codes);
    },
    () => {},
  );
}

async function handleDisconnect() {
  const button = $("connect-btn");
  button.disabled = true;
  sessionOrders.clear();
  try {
    await invoke("disconnect");
  } catch (error) {
    setStatus("Error: " + error);
  }
  button.disabled = false;
}

async function handleRefresh() {
  setStatus("Refreshing" + ELLIPSIS);
  try {
    await invoke("refresh");
    setStatus("Refreshed");
  } catch (error) {
    setStatus("Refresh error: " + error);
  }
}

async function handleAccountSwitch() {
  const accountId = $("account-select").value;
  if (!accountId) return;
  sessionOrders.clear();
  setStatus("Switching" + ELLIPSIS);
  try {
    await invoke("switch_account", { accountId });
  } catch (error) {
    setStatus("Switch failed: " + error);
  }
}

$("connect-btn").addEventListener("click", () => (connected ? handleDisconnect() : handleConnect()));
$("account-select").addEventListener("change", handleAccountSwitch);

// ---------------------------------------------------------------- native events

// The connected look: dot, status text, button, order bar and account list. The broker
// named is the connection's, taken when it was made: a configuration form saved or changed
// since (an account switch announces the connection again) names the next one.
function showConnectionLook(isConnected) {
  $("status-dot").className = isConnected ? "connected" : "disconnected";
  setStatus(isConnected ? currentBrokerLabel : "Disconnected");
  const button = $("connect-btn");
  button.textContent = isConnected ? "Disconnect" : "Connect";
  button.className = isConnected ? "connected" : "";
  button.disabled = false;
  $("order-bar").classList.toggle("hidden", !isConnected);
  $("account-select").style.display = isConnected ? "" : "none";
}

function clearDisconnectedViews() {
  setOrderStatus("");
  const select = $("account-select");
  select.replaceChildren();
  select.dataset.ids = "";
  $("account-desc").textContent = "";
  resetMetrics();
  showRows(POSITIONS_TABLE, []);
  // The rows only: the session's orders come back with the next connection.
  clearOrderRows();
  resetLocatePane();
  $("last-update").textContent = "--";
}

function onConnectionStatus(payload) {
  connectUnderWay = false;
  connected = payload.connected === true;
  showConnectionLook(connected);
  if (!connected) clearDisconnectedViews();
}

const UPDATE_STAMP_DELAY_MS = 1000;

function onStateUpdate(state) {
  if (!state) return;
  if (state.metrics) currentMetrics = state.metrics;
  if (state.positions) cachePositions(state.positions);
  drawState(state);
  if (state.prices) {
    for (const [symbol, quote] of Object.entries(state.prices)) currentPrices.set(symbol, quote);
    const working = orderBarSymbol();
    if (working && currentPrices.has(working)) updateQuoteDisplay(working);
  }
  if (state.instruments) updateBorrowBadge(state.instruments);
  if (!updatePending) {
    updatePending = true;
    setTimeout(() => {
      $("last-update").textContent = "Updated: " + new Date().toLocaleTimeString();
      updatePending = false;
    }, UPDATE_STAMP_DELAY_MS);
  }
}

bridge.listen("connection-status", (event) => onConnectionStatus(event.payload));
bridge.listen("state-update", (event) => onStateUpdate(event.payload?.state));
bridge.listen("hotkeys-updated", () => loadHotkeys());
bridge.listen("short-locate-destinations", (event) => updateLocateDestinations(event.payload));
bridge.listen("short-locate-update", (event) => onShortLocateUpdate(event.payload));

// ---------------------------------------------------------------- start-up

async function init() {
  await loadHotkeys();
  try {
    const config = await invoke("get_config");
    if (config.theme) applyTheme(config.theme);
    setConfiguredBroker(config.broker_type);
  } catch (error) {
    console.error("Failed to load theme:", error);
  }
  // A connection under way when the page loads is taken to be the configured broker's; one
  // held is named by its own broker, whatever the form was saved as since.
  currentBrokerLabel = brokerLabel();
  showSplash();
  try {
    const reply = await invoke("get_state");
    if (reply.connected === true && reply.state) {
      connected = true;
      if (reply.broker) currentBrokerLabel = brokerLabelOf(reply.broker);
      if (reply.state.positions) cachePositions(reply.state.positions);
      showConnectionLook(true);
      drawState(reply.state);
    }
  } catch (error) {
    console.error("init failed:", error);
  }
}

// Every script of the page has run by the time the document is parsed.
document.addEventListener("DOMContentLoaded", init);
