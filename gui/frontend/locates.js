// The short-locate pane: destinations, requests, the broker's offer with its countdown,
// accept and decline, and the history of this page's requests.
"use strict";

let locatePaneOpen = false;
let activeLocate = null;
let locateHistory = [];
let locateCountdownTimer = null;

const LOCATE_TABLE = { body: "locate-body", empty: "locate-empty" };
const COUNTDOWN_TICK_MS = 1000;
const COUNTDOWN_WARNING_S = 30;
const COUNTDOWN_URGENT_S = 10;
const TERMINAL_LOCATE_STATUSES = new Set(["ACCEPTED", "DECLINED", "EXPIRED", "FAILED"]);
const LOCATE_STATUS_COLOURS = {
  ACCEPTED: "var(--positive)",
  DECLINED: "var(--negative)",
  FAILED: "var(--negative)",
  EXPIRED: "var(--negative)",
  QUOTED: "var(--accent)",
};

function toggleLocatePane() {
  locatePaneOpen = !locatePaneOpen;
  $("locate-pane").style.display = locatePaneOpen ? "" : "none";
  $("locate-toggle").classList.toggle("active", locatePaneOpen);
  if (locatePaneOpen) {
    $("loc-symbol").focus();
    keepOfferInView();
  }
}

function showLocateToggle(shown) {
  $("locate-toggle").style.display = shown ? "" : "none";
}

function updateLocateDestinations(codes) {
  const options = codes.map((code) => {
    const option = document.createElement("option");
    option.value = code;
    option.textContent = code
      .replaceAll("_", " ")
      .replace(/SHORT LOCATE$/, "")
      .trim();
    return option;
  });
  $("loc-dest").replaceChildren(...options);
  showLocateToggle(codes.length > 0);
}

// ---------------------------------------------------------------- request, accept, decline

function setLocateStatus(text) {
  showStatusText($("loc-status"), text);
}

async function requestLocate() {
  const symbol = $("loc-symbol").value.trim().toUpperCase();
  const quantity = parseInt($("loc-qty").value, 10);
  const destination = $("loc-dest").value;
  if (!symbol) return setLocateStatus("Enter symbol");
  if (!(quantity > 0)) return setLocateStatus("Enter quantity");
  if (!destination) return setLocateStatus("No destination");
  const button = $("loc-submit");
  button.disabled = true;
  setLocateStatus("Requesting...");
  try {
    await invoke("request_short_locate", { symbol, quantity, destination });
    setLocateStatus("Locate requested for " + symbol);
  } catch (error) {
    setLocateStatus("Error: " + error);
  }
  button.disabled = false;
}

// Answers the offer shown when the button was pressed; the texts name that request even
// when updates have replaced it meanwhile. The quote block changes only with the broker's
// next update.
async function answerLocate(command, button, doneText, errorPrefix) {
  if (!activeLocate) return;
  const { id, symbol } = activeLocate;
  button.disabled = true;
  try {
    await invoke(command, { locateId: id });
    setLocateStatus(doneText + textOf(symbol));
  } catch (error) {
    setLocateStatus(errorPrefix + error);
  }
  button.disabled = false;
}

// ---------------------------------------------------------------- the offer and its countdown

function locateRate(quote) {
  return "$" + quote.ratePerShare.toFixed(4);
}

function showLocateQuote(locate) {
  const quote = locate.quote;
  $("locate-quote").style.display = "";
  $("lq-symbol").textContent = textOf(locate.symbol);
  $("lq-avail").textContent = quote.availableQuantity.toLocaleString();
  $("lq-rate").textContent = locateRate(quote);
  $("lq-total").textContent = "$" + quote.totalCost.toFixed(2);
  startCountdown(quote.expiresAt);
  keepOfferInView();
}

// Accept and Decline are in view while an offer is shown: a pane too short for its form and
// the offer scrolls to the offer when one shows, when the pane opens and when its room
// changes (the window or the order bar above resized). The pane otherwise scrolls only as
// the trader scrolls it.
function keepOfferInView() {
  if (!locatePaneOpen || !activeLocate) return;
  const pane = $("locate-pane");
  const viewTop = pane.getBoundingClientRect().top + pane.clientTop;
  const quote = $("locate-quote").getBoundingClientRect();
  // The offsets that show the whole offer: from its bottom at the view's bottom to its top at
  // the view's top, within how far the pane can scroll.
  const lowest = Math.max(0, pane.scrollTop + quote.bottom - viewTop - pane.clientHeight);
  const highest = Math.min(pane.scrollHeight - pane.clientHeight, pane.scrollTop + quote.top - viewTop);
  const nearest = Math.min(Math.max(pane.scrollTop, lowest), highest);
  if (Math.abs(nearest - pane.scrollTop) < 1) return;
  pane.scrollTop = offsetClearOfPointer(pane, nearest, lowest, highest);
}

// Where the pointer rests over the pane. A scroll that brings the offer into view moves the
// form under it, and must not put Accept or Decline where the trader just clicked Request
// Locate: a second click there would accept.
let pointerOverPane = null;

// `offset`, or the nearest offset in [lowest, highest] that keeps Accept and Decline off the
// pointer; `offset` when no such offset shows the whole offer.
function offsetClearOfPointer(pane, offset, lowest, highest) {
  if (!pointerOverPane) return offset;
  const accept = $("lq-accept").getBoundingClientRect();
  const decline = $("lq-decline").getBoundingClientRect();
  const { x, y } = pointerOverPane;
  if (x < Math.min(accept.left, decline.left) || x > Math.max(accept.right, decline.right)) return offset;
  // The buttons' top and bottom once the pane is at `offset`.
  const shift = offset - pane.scrollTop;
  const top = Math.min(accept.top, decline.top) - shift;
  const bottom = Math.max(accept.bottom, decline.bottom) - shift;
  if (y < top - 1 || y > bottom + 1) return offset;
  const clear = [offset + bottom + 2 - y, offset - (y - top + 2)].filter((to) => to >= lowest && to <= highest);
  if (clear.length === 0) return offset;
  return clear.reduce((best, to) => (Math.abs(to - offset) < Math.abs(best - offset) ? to : best));
}

function hideLocateQuote() {
  $("locate-quote").style.display = "none";
  stopCountdown();
}

function setCountdown(text, className) {
  const countdown = $("lq-countdown");
  countdown.textContent = text;
  countdown.className = className;
}

// An offer without a readable expiry gets no countdown, and no stale one from before.
function startCountdown(expiresAt) {
  stopCountdown();
  const expiry = expiresAt ? Date.parse(expiresAt) : NaN;
  if (Number.isNaN(expiry)) {
    setCountdown("", "");
    return;
  }
  // The timer is kept before the first tick, so an offer already expired stops it at once.
  locateCountdownTimer = setInterval(() => countdownTick(expiry), COUNTDOWN_TICK_MS);
  countdownTick(expiry);
}

function stopCountdown() {
  if (locateCountdownTimer === null) return;
  clearInterval(locateCountdownTimer);
  locateCountdownTimer = null;
}

// Each tick reads the clock afresh, so a late timer or a clock jump is followed. At expiry the
// offer is declined without waiting for the answer; the broker's update reports the outcome.
function countdownTick(expiry) {
  const remaining = Math.max(0, Math.ceil((expiry - Date.now()) / 1000));
  if (remaining === 0) {
    setCountdown("Expired", "urgent");
    stopCountdown();
    if (activeLocate) {
      invoke("decline_short_locate", { locateId: activeLocate.id }).catch(() => {});
      activeLocate = null;
      hideLocateQuote();
    }
    return;
  }
  const urgency = remaining <= COUNTDOWN_URGENT_S ? "urgent" : remaining <= COUNTDOWN_WARNING_S ? "warning" : "";
  setCountdown(remaining + "s", urgency);
}

// ---------------------------------------------------------------- history and updates

function locateRow(locate) {
  const row = document.createElement("tr");
  if (TERMINAL_LOCATE_STATUSES.has(locate.status)) row.style.opacity = "0.5";
  td(row, locate.symbol || "?");
  td(row, (locate.requestedQuantity ?? 0).toLocaleString(), "num");
  td(row, locate.quote ? locateRate(locate.quote) : "--", "num");
  const status = td(row, locate.status || "?");
  if (Object.hasOwn(LOCATE_STATUS_COLOURS, locate.status)) status.style.color = LOCATE_STATUS_COLOURS[locate.status];
  td(row, timeOfDay(locate.createdAt));
  return row;
}

function renderLocateHistory() {
  showRows(LOCATE_TABLE, locateHistory.map(locateRow));
}

// The latest QUOTED update with a quote is the one offer shown; any other update of that
// request removes it.
function onShortLocateUpdate(locate) {
  if (!locate || !locate.id) return;
  const index = locateHistory.findIndex((entry) => entry.id === locate.id);
  if (index >= 0) locateHistory[index] = locate;
  else locateHistory.unshift(locate);
  if (locate.status === "QUOTED" && locate.quote) {
    activeLocate = locate;
    showLocateQuote(locate);
  } else if (activeLocate && activeLocate.id === locate.id) {
    activeLocate = null;
    hideLocateQuote();
  }
  renderLocateHistory();
  if (!locatePaneOpen && $("locate-toggle").style.display !== "none") toggleLocatePane();
}

// After a disconnect: nothing of the pane stays but its destination list.
function resetLocatePane() {
  activeLocate = null;
  locateHistory = [];
  stopCountdown();
  hideLocateQuote();
  renderLocateHistory();
  showLocateToggle(false);
  if (locatePaneOpen) toggleLocatePane();
}

new ResizeObserver(keepOfferInView).observe($("locate-pane"));
$("locate-pane").addEventListener("mousemove", (event) => (pointerOverPane = { x: event.clientX, y: event.clientY }));
$("locate-pane").addEventListener("mouseleave", () => (pointerOverPane = null));
$("locate-toggle").addEventListener("click", toggleLocatePane);
$("locate-close").addEventListener("click", toggleLocatePane);
// The form is never submitted: its built-in checks would refuse the fractions the request cuts off.
$("loc-submit").addEventListener("click", (event) => {
  event.preventDefault();
  requestLocate();
});
$("loc-symbol").addEventListener("keydown", (event) => {
  if (event.key !== "Enter") return;
  event.preventDefault();
  $("loc-submit").click();
});
$("lq-accept").addEventListener("click", () =>
  answerLocate("accept_short_locate", $("lq-accept"), "Accepted ", "Accept error: "),
);
$("lq-decline").addEventListener("click", () =>
  answerLocate("decline_short_locate", $("lq-decline"), "Declined ", "Decline error: "),
);
