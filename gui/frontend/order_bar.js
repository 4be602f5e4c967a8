// The order bar: symbol lookup, quote, quantity and price, sending orders.
"use strict";

// Only a pause this long in typing looks the symbol up, so the broker sees one search per pause.
const SYMBOL_LOOKUP_DELAY_MS = 350;
let symbolTimer = null;

// The working symbol as every reader takes it; the field itself keeps the text as typed.
function orderBarSymbol() {
  return $("ob-symbol").value.trim().toUpperCase();
}

function isPresent(value) {
  return value !== null && value !== undefined;
}

function setOrderSide(side) {
  const buy = side === "BUY";
  $("ob-buy").classList.toggle("active", buy);
  $("ob-sell").classList.toggle("active", !buy);
}

function getOrderSide() {
  return $("ob-buy").classList.contains("active") ? "BUY" : "SELL";
}

// No status empties the badge; "ETB" is easy to borrow, any other text hard.
function setBorrowBadge(status) {
  showText($("ob-borrow"), status || "", status ? (status === "ETB" ? "etb" : "htb") : "");
}

// Replies are applied as they arrive: a late reply to an older query may overwrite a newer one.
async function lookupSymbol(query) {
  let info;
  try {
    info = await invoke("search_symbol", { query });
  } catch {
    $("ob-symbol-name").textContent = "";
    return;
  }
  if (!info) {
    $("ob-symbol-name").textContent = "";
    setBorrowBadge(null);
    return;
  }
  const symbol = info.symbol || query.toUpperCase();
  updateSymbolDisplay(symbol, info.description, info.borrow_status);
  if (connected) invoke("subscribe_quotes", { symbols: [symbol] }).catch(() => {});
}

function updateSymbolDisplay(symbol, description, borrowStatus) {
  $("ob-symbol-name").textContent = description || symbol;
  setBorrowBadge(borrowStatus);
  updateQuoteDisplay(symbol);
}

function quoteFigure(className, text) {
  const figure = document.createElement("span");
  figure.className = className;
  figure.textContent = text;
  return figure;
}

function updateQuoteDisplay(symbol) {
  const quote = currentPrices.get(symbol);
  const parts = [];
  if (quote) {
    if (isPresent(quote.bid)) parts.push(quoteFigure("bid", fmt(quote.bid)));
    if (isPresent(quote.bid) && isPresent(quote.ask)) {
      const separator = document.createElement("span");
      separator.textContent = "/";
      separator.style.opacity = "0.4";
      parts.push(" ", separator, " ");
    }
    if (isPresent(quote.ask)) parts.push(quoteFigure("ask", fmt(quote.ask)));
    if (isPresent(quote.last)) parts.push(quoteFigure("last", "Last: " + fmt(quote.last)));
  }
  $("ob-quote").replaceChildren(...parts);
}

// The page's own borrow rule, from the instruments a state carries; whichever of this and
// the lookup ran last decides the badge.
function updateBorrowBadge(instruments) {
  const symbol = orderBarSymbol();
  if (!symbol) return;
  const instrument = instruments.find((candidate) => candidate.symbol === symbol);
  if (!instrument || !instrument.additionalFields) return;
  const fields = instrument.additionalFields;
  const easy = fields.VELOCITY_EASY_TO_BORROW === "true" || fields.VISION_EASY_TO_BORROW === "true";
  setBorrowBadge(easy ? "ETB" : "HTB");
}

// A buyer pays the ask, a seller gets the bid; either falls back to the last price.
function autoFillPrice(side) {
  const symbol = orderBarSymbol();
  if (!symbol) return;
  const quote = currentPrices.get(symbol);
  if (!quote) return;
  const price = (side === "BUY" ? quote.ask : quote.bid) || quote.last;
  if (isPresent(price)) $("ob-price").value = fmt(price);
}

// Whole shares that the fraction of the buying power buys at the ask (or last), whatever the side.
function fillQtyFromBP(fraction) {
  const symbol = orderBarSymbol();
  if (!symbol) return setOrderStatus("Enter symbol first");
  const buyingPower = currentMetrics?.stockBuyingPower;
  if (!(buyingPower > 0)) return setOrderStatus("No buying power data");
  const quote = currentPrices.get(symbol);
  const sharePrice = quote ? quote.ask || quote.last : null;
  if (!(sharePrice > 0)) return setOrderStatus("No price data");
  const quantity = Math.floor((buyingPower * fraction) / sharePrice);
  if (quantity <= 0) return setOrderStatus("Qty too small");
  $("ob-qty").value = String(quantity);
  setOrderStatus(Math.round(fraction * 100) + "% BP = " + quantity + " shares @ $" + fmt(sharePrice));
}

// The page does not test the connection here: the bar is hidden while disconnected.
async function handlePlaceOrder() {
  const symbol = orderBarSymbol();
  const side = getOrderSide();
  const orderType = $("ob-type").value;
  // NaN when a field is empty or holds no valid number.
  const quantity = $("ob-qty").valueAsNumber;
  const price = orderType === "LIMIT" ? $("ob-price").valueAsNumber : null;
  const tif = $("ob-tif").value;
  if (!symbol) return setOrderStatus("Enter symbol");
  if (!(quantity > 0)) return setOrderStatus("Enter quantity");
  if (orderType === "LIMIT" && !(price > 0)) return setOrderStatus("Enter price");

  const button = $("ob-send");
  setOrderStatus("Sending...");
  button.disabled = true;
  try {
    await invoke("place_order", { symbol, side, orderType, quantity, price, tif });
    setOrderStatus("Order sent");
  } catch (error) {
    setOrderStatus("Error: " + error);
  }
  button.disabled = false;
}

$("ob-buy").addEventListener("click", () => setOrderSide("BUY"));
$("ob-sell").addEventListener("click", () => setOrderSide("SELL"));

$("ob-type").addEventListener("change", () => {
  const limit = $("ob-type").value === "LIMIT";
  $("ob-price").disabled = !limit;
  $("ob-price").style.opacity = limit ? "1" : "0.4";
});

$("ob-symbol").addEventListener("input", () => {
  clearTimeout(symbolTimer);
  symbolTimer = null;
  const query = $("ob-symbol").value.trim();
  if (!query) {
    $("ob-symbol-name").textContent = "";
    return;
  }
  symbolTimer = setTimeout(() => {
    symbolTimer = null;
    lookupSymbol(query);
  }, SYMBOL_LOOKUP_DELAY_MS);
});

// Enter looks up at once and never sends; a pending delayed lookup still runs.
$("ob-symbol").addEventListener("keydown", (event) => {
  if (event.key !== "Enter") return;
  event.preventDefault();
  lookupSymbol($("ob-symbol").value.trim());
});

$("ob-send").addEventListener("click", handlePlaceOrder);
