// The account, metrics, positions and orders views drawn from a state, and the helpers that
// every table of the page uses.
"use strict";

function fmt(value) {
  return value === null || value === undefined ? "--" : value.toFixed(2);
}

function textOf(value) {
  return value === null || value === undefined ? "" : String(value);
}

// Sets an element's text and class only where they differ: each state repeats most of them,
// and a set that changes nothing would still make the engine lay the page out again.
function showText(element, text, className) {
  if (element.textContent !== text) element.textContent = text;
  if (className !== undefined && element.className !== className) element.className = className;
}

// Appends a cell holding `text` as plain text, never as markup.
function td(row, text, className) {
  const cell = document.createElement("td");
  cell.textContent = text;
  if (className) cell.className = className;
  row.append(cell);
  return cell;
}

function signColour(value) {
  return value >= 0 ? "var(--positive)" : "var(--negative)";
}

// The local time of day of a date-time text; "--" when it is missing or unreadable.
function timeOfDay(text) {
  const time = text ? Date.parse(text) : NaN;
  return Number.isNaN(time) ? "--" : new Date(time).toLocaleTimeString();
}

// The page's tables: a body, its empty message and, for the two main tables, a count.
const POSITIONS_TABLE = { body: "positions-body", empty: "positions-empty", count: "pos-count" };
const ORDERS_TABLE = { body: "orders-body", empty: "orders-empty", count: "ord-count" };

// Swaps the rows into the table in two steps, the old rows out and the new ones in (rows
// kept from the last draw among them), so each update lays the table out once however often
// the state changes, and not at all when every row is the one already shown.
function showRows(table, rows) {
  if (table.count) showText($(table.count), String(rows.length));
  $(table.empty).style.display = rows.length === 0 ? "" : "none";
  const body = $(table.body);
  const shown = body.children;
  if (rows.length === shown.length && rows.every((row, index) => row === shown[index])) return;
  keepingFocus(body, () => {
    body.replaceChildren();
    const fragment = document.createDocumentFragment();
    fragment.append(...rows);
    body.append(fragment);
  });
}

// Runs `change` on the rows of `body`. A row button that had the keyboard focus and lost it
// with its row hands it to its counterpart in the new rows: a trader who tabbed to Close or
// Cancel must not lose it to the next quote.
function keepingFocus(body, change) {
  const focused = body.contains(document.activeElement) ? document.activeElement : null;
  change();
  if (focused === null || focused === document.activeElement || focused.dataset.row === undefined) return;
  const counterpart = [...body.querySelectorAll("button")].find(
    (button) => button.className === focused.className && button.dataset.row === focused.dataset.row,
  );
  // Taking the focus back must not scroll: a trader may have scrolled away from it.
  counterpart?.focus({ preventScroll: true });
}

// True when two values read from JSON hold the same data.
function sameJson(a, b) {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keys = Object.keys(a);
  return (
    keys.length === Object.keys(b).length && keys.every((key) => Object.hasOwn(b, key) && sameJson(a[key], b[key]))
  );
}

// The rows of `items`, one for each key that `keyOf` gives (keys must differ). A row is
// built only for an item whose key is new or whose data changed since the table's last
// draw; the others keep their rows, so an update that changes no row (a quote) builds none.
function rowsOf(table, items, keyOf, build) {
  const earlier = table.drawn ?? new Map();
  const now = new Map();
  const rows = items.map((item, index) => {
    const key = keyOf(item, index);
    const last = earlier.get(key);
    const row = last && sameJson(last.item, item) ? last.row : build(item);
    now.set(key, { item, row });
    return row;
  });
  table.drawn = now;
  return rows;
}

// A row action (Close, Cancel) with at most one native call out for each row, rows known
// by a key (a symbol, a chain id): the row's button is disabled while its call is out, also
// in rows drawn meanwhile, and a request for a row whose call is still out is dropped. A
// double click must not send a second close, which would close the whole position again
// and turn a long position short.
class RowCalls {
  #out = new Set();

  constructor(table, buttonClass) {
    this.table = table;
    this.buttonClass = buttonClass;
  }

  button(label, rowKey, onClick) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = this.buttonClass;
    button.textContent = label;
    button.dataset.row = rowKey;
    button.disabled = this.#out.has(rowKey);
    button.addEventListener("click", onClick);
    return button;
  }

  // Runs `call` unless a call for the row is still out.
  async run(rowKey, call) {
    if (this.#out.has(rowKey)) return;
    this.#mark(rowKey, true);
    try {
      await call();
    } finally {
      this.#mark(rowKey, false);
    }
  }

  // The buttons of every row the table keeps, shown or held for a later draw (a table that
  // builds rows only when drawn has none for the others).
  #mark(rowKey, out) {
    if (out) this.#out.add(rowKey);
    else this.#out.delete(rowKey);
    for (const { row } of this.table.drawn?.values() ?? []) {
      const button = row?.querySelector("button." + this.buttonClass);
      if (button?.dataset.row === rowKey) button.disabled = out;
    }
  }
}

// ---------------------------------------------------------------- metrics and account

function setSignedMetric(element, value) {
  const number = value ?? 0;
  showText(element, fmt(number), "metric-value " + (number >= 0 ? "positive" : "negative"));
}

function resetMetrics() {
  for (const id of ["m-equity", "m-bp", "m-openpl", "m-dayrpl", "m-margin"]) {
    $(id).textContent = "--";
    $(id).className = "metric-value";
  }
}

function updateMetrics(metrics) {
  if (!metrics) {
    resetMetrics();
    return;
  }
  showText($("m-equity"), fmt(metrics.equity));
  showText($("m-bp"), fmt(metrics.stockBuyingPower));
  setSignedMetric($("m-openpl"), metrics.openPl);
  setSignedMetric($("m-dayrpl"), metrics.dayClosedPl);
  showText($("m-margin"), fmt(metrics.initialMargin));
}

const ACCOUNT_SEPARATOR = " \u00b7 ";

function updateAccountInfo(account) {
  if (!account) return;
  const parts = [];
  if (account.accountCode) parts.push(account.accountCode);
  parts.push(account.paperMoney === true ? "Paper" : "Live");
  if (account.tradeAssetTypes && account.tradeAssetTypes.length > 0) parts.push(account.tradeAssetTypes.join("/"));
  if (account.currency) parts.push(account.currency);
  showText($("account-desc"), parts.join(ACCOUNT_SEPARATOR));
}

function updateAccountSelect(accounts, currentAccount) {
  if (!accounts || accounts.length === 0) return;
  const select = $("account-select");
  const currentId = currentAccount ? textOf(currentAccount.id) : "";
  const ids = accounts.map((account) => textOf(account.id)).join(",");
  if (ids !== select.dataset.ids) {
    const options = accounts.map((account) => {
      const option = document.createElement("option");
      option.value = textOf(account.id);
      const parts = [textOf(account.id), textOf(account.accountCode), account.paperMoney === true ? "Paper" : "Live"];
      option.textContent = parts.filter((part) => part !== "").join(ACCOUNT_SEPARATOR);
      return option;
    });
    select.replaceChildren(...options);
    select.dataset.ids = ids;
  }
  if (currentId !== "" && select.value !== currentId) select.value = currentId;
}

// ---------------------------------------------------------------- positions

function positionRow(position) {
  const symbol = position.symbol || position.positionKey?.positionCode || "?";
  const label = contractLabel(symbol, position.contract);
  const quantity = position.quantity ?? 0;
  const row = document.createElement("tr");
  contractCell(row, symbol, position.contract);
  td(row, quantity.toFixed(1), "num").style.color = signColour(quantity);
  td(row, fmt(position.cost), "num");
  td(row, fmt(position.costBasis), "num");
  const action = td(row, "", "action");
  if (quantity !== 0) {
    const onClick = () => handleClosePosition(symbol, position.contract);
    action.append(positionCloses.button("Close", label.toUpperCase(), onClick));
  }
  return row;
}

function updatePositions(positions) {
  showRows(POSITIONS_TABLE, rowsOf(POSITIONS_TABLE, positions ?? [], (position, index) => index, positionRow));
}

// One close per symbol, upper-cased as the order bar writes it, whether from its Close
// button or a close hotkey: each close asks for the whole position (or half of it).
const positionCloses = new RowCalls(POSITIONS_TABLE, "btn-close");

// What a close that went out says: a close that sent less than asked (part of the position
// was already being closed) replies with what it sent, which `closedText` would misstate.
function closeStatusText(reply, closedText) {
  return typeof reply?.status === "string" ? reply.status : closedText;
}

// Closes the whole position of the symbol with a limit order 0.05 inside the quote, made for
// the side the page sees; the native side refuses it when the position closes on the other.
// The row's contract type and id go along: the native side closes that position only, and
// only when it is the US stock.
async function handleClosePosition(symbol, contract) {
  const key = contractLabel(symbol, contract).toUpperCase();
  await positionCloses.run(key, async () => {
    const priceSide = getPositionSide(key);
    const price = getLimitPrice(symbol, priceSide, 0.05);
    const args = { symbol, fraction: 1, price, priceSide };
    if (contract) args.securityType = contract.securityType;
    if (contract?.contractId !== undefined) args.contractId = contract.contractId;
    try {
      const reply = await invoke("close_symbol_position", args);
      setOrderStatus(closeStatusText(reply, "Closed " + symbol));
    } catch (error) {
      setOrderStatus("Close error: " + error);
    }
  });
}

// ---------------------------------------------------------------- orders

const finalStatuses = new Set(["FILLED", "COMPLETED", "CANCELLED", "CANCELED", "REJECTED", "EXPIRED"]);

function orderKey(order) {
  return textOf(order.orderChainId) || textOf(order.orderId);
}

function orderTime(order) {
  return order.transactionTime || order.issueTime || "";
}

function isFinal(order) {
  return finalStatuses.has(order.status);
}

// TWS reports an order entered at TWS itself with order id 0, and cancels it only there.
function isEnteredAtTws(order) {
  return currentBrokerLabel === brokerNames.ibkr && textOf(order.orderId) === "0";
}

// A final order that filled some quantity of its symbol at a known price, with the given first-leg effect.
function isFinalFill(order, positionEffect) {
  return (
    Boolean(order.instrument) &&
    order.legs?.[0]?.positionEffect === positionEffect &&
    order.averagePrice !== null &&
    order.averagePrice !== undefined &&
    Math.abs(order.filledQuantity ?? 0) !== 0 &&
    isFinal(order)
  );
}

// A tranche this close to empty is float dust, not shares.
const TRANCHE_DUST = 0.0001;

// The realised P&L of each filled closing order, by order key, first in first out. Every
// opening tranche is queued before any close is matched, so a close is matched against the
// oldest tranches of its symbol even when they filled after it. The side of the closing
// order alone gives the sign: BUY covers a short.
function fifoPnl(ordersEarliestFirst) {
  const openLots = new Map();
  for (const order of ordersEarliestFirst) {
    if (!isFinalFill(order, "OPENING")) continue;
    if (!openLots.has(order.instrument)) openLots.set(order.instrument, []);
    openLots.get(order.instrument).push({ price: order.averagePrice, remaining: Math.abs(order.filledQuantity) });
  }
  const pnlByChain = new Map();
  for (const order of ordersEarliestFirst) {
    const queue = openLots.get(order.instrument);
    if (!isFinalFill(order, "CLOSING") || !queue || queue.length === 0) continue;
    const fill = order.averagePrice;
    let toFill = Math.abs(order.filledQuantity);
    let total = 0;
    while (toFill > 0 && queue.length > 0) {
      const tranche = queue[0];
      const matched = Math.min(toFill, tranche.remaining);
      total += (order.side === "BUY" ? tranche.price - fill : fill - tranche.price) * matched;
      tranche.remaining -= matched;
      toFill -= matched;
      if (tranche.remaining <= TRANCHE_DUST) queue.shift();
    }
    pnlByChain.set(orderKey(order), total);
  }
  return pnlByChain;
}

// The chain id a row's Cancel cancels: only a working order with one has the button.
function cancelChainOf(order) {
  const chainId = textOf(order.orderChainId);
  return chainId && !isFinal(order) && !isEnteredAtTws(order) ? chainId : "";
}

function orderRow(order, pnl) {
  const row = document.createElement("tr");
  if (isFinal(order)) row.style.opacity = "0.5";
  const side = order.side || "?";
  contractCell(row, order.instrument || "?", order.contract);
  td(row, side, side === "BUY" ? "buy" : "sell");
  td(row, order.type || "?");
  td(row, Math.abs(order.quantity ?? 0).toFixed(1), "num");
  td(row, fmt(order.limitPrice), "num");
  td(row, fmt(order.averagePrice), "num");
  const pnlCell = td(row, pnl === undefined ? "--" : (pnl >= 0 ? "+" : "") + fmt(pnl), "num");
  if (pnl !== undefined) {
    pnlCell.style.color = signColour(pnl);
    pnlCell.style.fontWeight = "600";
  }
  td(row, order.status || "?");
  td(row, timeOfDay(orderTime(order)));
  const action = td(row, "", "action");
  const chainId = cancelChainOf(order);
  if (chainId) action.append(orderCancels.button("Cancel", chainId, () => handleCancelOrder(chainId)));
  return row;
}

// The orders table as drawn: an entry for each session order, with the time text it is
// sorted by, its first-insertion number, its P&L and its row, listed latest first (the
// table's order) and earliest first (the order of the P&L matching); equal times keep the
// first-insertion order in both. A state moves and matches only the entries of orders that
// changed, and only the rows in view are built and laid out, so its cost does not grow with
// the session beyond reading the state.
const orderEntries = {
  byKey: new Map(),
  latest: [],
  earliest: [],
  inserted: 0,
  // Whether the table's body shows the session's orders; a disconnect empties it.
  shown: false,
};
// The rows that Cancel marks while its call is out.
ORDERS_TABLE.drawn = orderEntries.byKey;

// Time texts compare as text (the empty text is the smallest), equal ones by first insertion.
function entryLatestFirst(a, b) {
  return b.time.localeCompare(a.time) || a.inserted - b.inserted;
}

function entryEarliestFirst(a, b) {
  return a.time.localeCompare(b.time) || a.inserted - b.inserted;
}

// Where `entry` is or belongs in `entries`, sorted by `compare` (no two entries compare equal).
function placeOf(entries, entry, compare) {
  let low = 0;
  let high = entries.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (compare(entries[middle], entry) < 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

// Puts the entries into both lists at their times, or takes them out at the times they were
// put in with. Many at once are sorted in whole, cheaper than a search each.
function placeEntries(moved) {
  const { latest, earliest } = orderEntries;
  if (moved.length > latest.length / 2) {
    for (const entry of moved) {
      entry.time = orderTime(entry.order);
      entry.placed = true;
    }
    orderEntries.latest = [...orderEntries.byKey.values()].sort(entryLatestFirst);
    orderEntries.earliest = [...orderEntries.latest].sort(entryEarliestFirst);
    return;
  }
  for (const entry of moved) {
    if (entry.placed) {
      // At the time it was put in with.
      latest.splice(placeOf(latest, entry, entryLatestFirst), 1);
      earliest.splice(placeOf(earliest, entry, entryEarliestFirst), 1);
    }
    entry.time = orderTime(entry.order);
    entry.placed = true;
    latest.splice(placeOf(latest, entry, entryLatestFirst), 0, entry);
    earliest.splice(placeOf(earliest, entry, entryEarliestFirst), 0, entry);
  }
}

// The entries whose P&L changed, after the matching of every session order again (plain
// arithmetic over the list already in matching order).
function matchEntries() {
  const pnlByChain = fifoPnl(orderEntries.earliest.map((entry) => entry.order));
  const changed = [];
  for (const entry of orderEntries.latest) {
    const pnl = textOf(entry.order.orderChainId) ? pnlByChain.get(entry.key) : undefined;
    if (pnl !== entry.pnl) changed.push(entry);
    entry.pnl = pnl;
  }
  return changed;
}

// Starts the entries again from the session's orders, which the disconnect and the account
// switch empty; returns them all, to be placed and drawn.
function restartEntries() {
  orderEntries.byKey.clear();
  orderEntries.latest = [];
  orderEntries.earliest = [];
  return [...sessionOrders.values()].map(newEntry);
}

function newEntry(order) {
  const entry = {
    key: orderKey(order),
    time: "",
    inserted: orderEntries.inserted++,
    // Whether it stands in both lists, at `time`.
    placed: false,
    order,
    pnl: undefined,
    // Built when the row is drawn, and let go when it is no longer drawn or no longer right.
    row: null,
  };
  orderEntries.byKey.set(entry.key, entry);
  return entry;
}

// Merges the orders into the session's by key (a known key keeps its place, and its order
// object while the data is the same), then draws the session's orders in view, latest
// first, with the P&L of the filled closing ones: a row is built only for an order that is
// new or changed or whose P&L changed, and every other row drawn stays the element it was.
function updateOrders(orders) {
  const before = orderViewBefore();
  // The disconnect and the account switch empty the session's orders.
  const restarted = orderEntries.byKey.size !== sessionOrders.size;
  const changed = new Set(restarted ? restartEntries() : []);
  for (const order of orders ?? []) {
    const key = orderKey(order);
    if (!key || sameJson(sessionOrders.get(key), order)) continue;
    sessionOrders.set(key, order);
    const entry = orderEntries.byKey.get(key) ?? newEntry(order);
    entry.order = order;
    changed.add(entry);
  }
  placeEntries([...changed].filter((entry) => !entry.placed || orderTime(entry.order) !== entry.time));
  if (changed.size > 0) for (const entry of matchEntries()) changed.add(entry);
  for (const entry of changed) entry.row = null;
  orderEntries.shown = true;
  drawOrderWindow(before);
}

// ---------------------------------------------------------------- orders in view

// The rows drawn beyond those in view, above and below, so that a scroll or a key finds
// rows already there, while the rows laid out stay few however long the session.
const ORDER_ROWS_MARGIN = 30;

const orderView = {
  // The height of one row, measured once rows are laid out (every row is one line high).
  rowHeight: 0,
  // The rows that stand for orders not drawn: the gaps' heights, and an empty one where
  // the stripe of the next drawn row would otherwise come out wrong.
  spacers: [],
  // The entries whose rows are in the body.
  drawn: new Set(),
  // Whether the page put the view at the end and the trader has not moved it since.
  keptAtEnd: false,
};

// A row's height until rows were laid out to measure: the style's line of 26 pixels, 10 of
// padding and the border.
const ORDER_ROW_STYLE_HEIGHT = 37;

function orderRowHeight() {
  return orderView.rowHeight > 0 ? orderView.rowHeight : ORDER_ROW_STYLE_HEIGHT;
}

// Measures the rows drawn from `first` to `last` (next to each other), once: the distance
// between the tops of the second and the last, over the rows between, so that rows that
// differ by a fraction of a pixel still stand where the spacers put them. (The first row's
// box starts half a border lower or higher than the others': it shares its top border with a
// spacer or the header.) True when it differs from the height the rows were drawn with.
function measureOrderRows(first, last) {
  if (orderView.rowHeight > 0 || last - first < 3) return false;
  const { latest } = orderEntries;
  const span = latest[last - 1].row.getBoundingClientRect().top - latest[first + 1].row.getBoundingClientRect().top;
  const height = span / (last - 2 - first);
  if (height <= 0) return false;
  orderView.rowHeight = height;
  return height !== ORDER_ROW_STYLE_HEIGHT;
}

// The part of the orders' rows in view, below the sticky title and column header and above
// the section's bottom, in pixels from the first row's top, and the section that scrolls them.
function orderRowsView() {
  const section = $("orders-section");
  const bodyTop = $(ORDERS_TABLE.body).getBoundingClientRect().top;
  const sectionBox = section.getBoundingClientRect();
  // A header cell, not the header row: only the cells stick.
  const top = $("orders-table").tHead.rows[0].cells[0].getBoundingClientRect().bottom - bodyTop;
  return { section, top, bottom: sectionBox.top + section.clientTop + section.clientHeight - bodyTop };
}

// Whether any of the row at `index` is in `view`.
function isOrderInView(index, view) {
  const rowTop = index * orderRowHeight();
  return rowTop < view.bottom && rowTop + orderRowHeight() > view.top;
}

// The place of `entry` in the table; -1 when it is not one of the session's orders (any more).
function orderPlace(entry) {
  const placed = entry?.placed && orderEntries.byKey.get(entry.key) === entry;
  return placed ? placeOf(orderEntries.latest, entry, entryLatestFirst) : -1;
}

// What the trader sees of the orders before a state changes them: the focused order when its
// row is in view, and the orders in view, each with its time and how far below its top the
// view starts. At the table's top there are none: new orders come into view there.
function orderViewBefore() {
  const { latest } = orderEntries;
  if (!orderEntries.shown || latest.length === 0) return {};
  const view = orderRowsView();
  const focused = focusedOrderEntry();
  const show = isOrderInView(orderPlace(focused), view) ? focused : null;
  if (view.section.scrollTop === 0) return { show };
  if (isScrolledToEnd(view.section)) return { show, atEnd: true };
  const height = orderRowHeight();
  const first = Math.min(latest.length - 1, Math.max(0, Math.floor(view.top / height)));
  const last = Math.min(latest.length, Math.ceil(view.bottom / height));
  const shown = latest.slice(first, Math.max(first + 1, last));
  return { show, shown: shown.map((entry, i) => ({ entry, time: entry.time, place: first + i })) };
}

// The entry of the row whose button has the keyboard focus; none when the focus is elsewhere.
function focusedOrderEntry() {
  const focused = document.activeElement;
  if (!$(ORDERS_TABLE.body).contains(focused) || focused.dataset.row === undefined) return null;
  return orderEntries.byKey.get(focused.dataset.row) ?? null;
}

// Where the view's top goes, in pixels from the first row's top: at the end for a view at
// the end (`keep.atEnd`), else where the first order of `keep.shown` that kept its time shows
// as it did (the rows in view stay as rows arrive or leave above them; an order whose time
// changed moves away), then as little further as brings the row of `keep.show` in view whole.
function keptViewTop(view, keep, height) {
  const viewHeight = view.bottom - view.top;
  const anchor = keep.shown?.find(({ entry, time }) => entry.time === time && orderPlace(entry) >= 0);
  let top = view.top;
  if (keep.atEnd) top = Math.max(0, orderEntries.latest.length * height - viewHeight);
  else if (anchor) top += (orderPlace(anchor.entry) - anchor.place) * height;
  const showPlace = orderPlace(keep.show);
  if (showPlace >= 0) {
    const rowTop = showPlace * height;
    if (rowTop < top) top = rowTop;
    else if (rowTop + height > top + viewHeight) top = rowTop + height - viewHeight;
  }
  return top;
}

// Draws the rows of the orders in view and its margin, and the focused row wherever it is;
// spacer rows stand for the others, so the table has its full height and each drawn row
// its stripe by its place in the whole table. The view keeps what `keep` says (see
// keptViewTop); otherwise it stays where the trader put it, and the focus never moves it.
function drawOrderWindow(keep = {}) {
  const { latest } = orderEntries;
  showText($(ORDERS_TABLE.count), String(latest.length));
  $(ORDERS_TABLE.empty).style.display = latest.length === 0 ? "" : "none";
  const focusedIndex = orderPlace(focusedOrderEntry());
  const view = orderRowsView();
  const height = orderRowHeight();
  const top = keptViewTop(view, keep, height);
  const bottom = top + view.bottom - view.top;
  const first = Math.min(latest.length, Math.max(0, Math.floor(top / height) - ORDER_ROWS_MARGIN));
  const last = Math.max(first, Math.min(latest.length, Math.ceil(bottom / height) + ORDER_ROWS_MARGIN));
  const ranges = [[first, last]];
  if (focusedIndex >= 0 && (focusedIndex < first || focusedIndex >= last)) {
    ranges.push([focusedIndex, focusedIndex + 1]);
    ranges.sort((a, b) => a[0] - b[0]);
  }
  const nodes = orderBodyNodes(ranges, height);
  const body = $(ORDERS_TABLE.body);
  keepingFocus(body, () => showNodes(body, nodes));
  if (top !== view.top) view.section.scrollTop += top - view.top;
  // Drawn rows may stand a few pixels off the spacers they replace: a view at the end stays
  // at the end, the oldest order whole.
  if (keep.atEnd) view.section.scrollTop = view.section.scrollHeight - view.section.clientHeight;
  orderView.keptAtEnd = keep.atEnd === true;
  if (measureOrderRows(first, last)) drawOrderWindow({ atEnd: keep.atEnd });
}

// A view nearer the end than this is at the end: the engine rounds the sizes it reports.
const ORDERS_END_ROUNDING = 2;

// Scrolled down to the end (End, or the wheel to the bottom), and away from the top, where
// new orders come into view. A view a few pixels up from the end is not at the end, unless
// the page put it at the end and the engine, scrolling on its own thread, clamped it to an
// end that rows drawn since have moved: the trader did not move it.
function isScrolledToEnd(section) {
  const left = section.scrollHeight - section.clientHeight - section.scrollTop;
  const rounding = orderView.keptAtEnd ? orderRowHeight() : ORDERS_END_ROUNDING;
  return section.scrollTop > 0 && left < rounding;
}

// The trader moves the view by the wheel, the keys that scroll, or the mouse on the section
// (its scroll bar): a view left short of the end is then the trader's.
const ORDERS_SCROLL_KEYS = new Set(["ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home", " "]);

function onOrdersMovedByTrader() {
  orderView.keptAtEnd = false;
}

// The body's rows for the orders of `ranges` (sorted, apart): the entries' rows, built where
// missing, each gap a spacer of its height, and an empty spacer where the child's place
// would give the next drawn row the stripe of another place.
function orderBodyNodes(ranges, height) {
  const { latest } = orderEntries;
  const nodes = [];
  let spacers = 0;
  const spacer = (gap) => {
    const row = (orderView.spacers[spacers++] ??= spacerRow());
    const size = gap * height + "px";
    if (row.firstChild.style.height !== size) row.firstChild.style.height = size;
    nodes.push(row);
  };
  const drawn = new Set();
  let next = 0;
  for (const [first, last] of ranges) {
    if (first > next) spacer(first - next);
    // The row of order `first` is child number nodes.length + 1, striped when even.
    if (nodes.length % 2 !== first % 2) spacer(0);
    for (let index = first; index < last; index++) {
      const entry = latest[index];
      entry.row ??= orderRow(entry.order, entry.pnl);
      drawn.add(entry);
      nodes.push(entry.row);
    }
    next = last;
  }
  if (latest.length > next) spacer(latest.length - next);
  for (const entry of orderView.drawn) if (!drawn.has(entry)) entry.row = null;
  orderView.drawn = drawn;
  return nodes;
}

function spacerRow() {
  const row = document.createElement("tr");
  row.className = "spacer";
  row.ariaHidden = "true";
  const cell = document.createElement("td");
  cell.colSpan = $("orders-table").tHead.rows[0].cells.length;
  row.append(cell);
  return row;
}

// Makes `nodes` the children of `body`, in order. Rows that stay are never moved (moving a
// row would take the keyboard focus from its button): the others are taken out and the new
// ones put in between, and a spacer standing before a row it now belongs after steps aside
// rather than the rows after it moving up. Rows that stay keep their order among themselves
// (an order that moves gets a new row), so none of them is ever moved.
function showNodes(body, nodes) {
  const kept = new Set(nodes);
  for (const child of [...body.children]) if (!kept.has(child)) child.remove();
  let cursor = body.firstElementChild;
  for (const node of nodes) {
    if (node.parentNode === body && !isSpacer(node)) {
      while (cursor !== node && isSpacer(cursor)) {
        const spacer = cursor;
        cursor = cursor.nextElementSibling;
        spacer.remove();
      }
    }
    if (node === cursor) cursor = cursor.nextElementSibling;
    else body.insertBefore(node, cursor);
  }
}

function isSpacer(row) {
  return row.classList.contains("spacer");
}

// Tab and Shift+Tab from a row's Cancel go to the Cancel of the next or the previous order
// that has one, drawn or not, and bring its row into view; past the last one, the focus
// leaves the table as usual. WebKitGTK names no key for Shift+Tab ("Unidentified"), only
// its code: left to the browser, the focus would skip the rows not drawn and land on the
// positions' last Close.
function onOrdersKeyDown(event) {
  if ((event.key !== "Tab" && event.code !== "Tab") || event.ctrlKey || event.altKey || event.metaKey) return;
  const from = focusedOrderEntry();
  if (from === null || !from.placed) return;
  const { latest } = orderEntries;
  const step = event.shiftKey ? -1 : 1;
  for (let index = placeOf(latest, from, entryLatestFirst) + step; index >= 0 && index < latest.length; index += step) {
    const chainId = cancelChainOf(latest[index].order);
    if (!chainId) continue;
    event.preventDefault();
    drawOrderWindow({ show: latest[index] });
    latest[index].row.querySelector("button." + orderCancels.buttonClass).focus({ preventScroll: true });
    return;
  }
}

// End in the orders goes to their end here, the oldest order whole: the engine's own End
// lands on the end of the rows as it last knew them, a few pixels short of rows drawn since,
// and a view short of the end stays where it is.
function onOrdersEndKey(event) {
  if (event.key !== "End" || event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return;
  if (!orderEntries.shown) return;
  event.preventDefault();
  drawOrderWindow({ atEnd: true });
}

// A scroll or a new size shows other orders.
function redrawOrdersInView() {
  if (orderEntries.shown) drawOrderWindow({ atEnd: isScrolledToEnd($("orders-section")) });
}

// The wheel over the orders scrolls them here, where the rows are kept in view as orders
// arrive: the engine would scroll on a thread of its own, and a view kept for arrivals before
// it had heard of a step would undo that step.
function onOrdersWheel(event) {
  if (event.deltaMode !== WheelEvent.DOM_DELTA_PIXEL || event.ctrlKey || event.deltaY === 0) return;
  event.preventDefault();
  onOrdersMovedByTrader();
  $("orders-section").scrollTop += event.deltaY;
}

$(ORDERS_TABLE.body).addEventListener("keydown", onOrdersKeyDown);
$("orders-section").addEventListener("wheel", onOrdersWheel, { passive: false });
$("orders-section").addEventListener("keydown", onOrdersEndKey);
$("orders-section").addEventListener("mousedown", onOrdersMovedByTrader);
document.addEventListener(
  "keydown",
  (event) => {
    if (ORDERS_SCROLL_KEYS.has(event.key)) onOrdersMovedByTrader();
  },
  true,
);
$("orders-section").addEventListener("scroll", redrawOrdersInView, { passive: true });
new ResizeObserver(redrawOrdersInView).observe($("orders-section"));

// Empties the orders table; the session's orders wait for the next state.
function clearOrderRows() {
  showRows(ORDERS_TABLE, []);
  for (const entry of orderView.drawn) entry.row = null;
  orderView.drawn = new Set();
  orderEntries.shown = false;
}

const orderCancels = new RowCalls(ORDERS_TABLE, "btn-cancel");

// Success shows nothing: the new status comes with a later state.
async function handleCancelOrder(orderChainId) {
  await orderCancels.run(orderChainId, async () => {
    try {
      await invoke("cancel_order", { orderChainId });
    } catch (error) {
      setOrderStatus("Cancel error: " + error);
    }
  });
}

// ---------------------------------------------------------------- one state

// The views of one state, always in this order.
function drawState(state) {
  updateMetrics(state.metrics);
  updatePositions(state.positions);
  updateOrders(state.orders);
  updateAccountInfo(state.current_account);
  updateAccountSelect(state.accounts, state.current_account);
}
