// Moves through a long orders table with real key presses while orders keep arriving, and
// reports where the focus and the view went. The test names the orders ("input": how many
// there are at first, the key of the order to focus and how many orders were placed before
// it, and the key of the order before it in the table).
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const { until, pressUntilReleased } = keyPresses;
  const section = document.getElementById("orders-section");
  const body = document.getElementById("orders-body");
  const count = () => Number(document.getElementById("ord-count").textContent);
  const cancelOf = (key) => body.querySelector(`button.btn-cancel[data-row="${key}"]`);
  const focusedKey = () => (body.contains(document.activeElement) ? document.activeElement.dataset.row : null);

  // The drawn rows, by their order's key; in view when whole between the
  // column header and the section's bottom.
  function drawnRows() {
    const top = document.querySelector("#orders-table th").getBoundingClientRect().bottom;
    const bottom = section.getBoundingClientRect().top + section.clientTop + section.clientHeight;
    return [...body.querySelectorAll("tr:not(.spacer)")].map((row) => {
      const box = row.getBoundingClientRect();
      return {
        key: row.querySelector("button.btn-cancel")?.dataset.row ?? null,
        inView: box.top >= top - 1 && box.bottom <= bottom + 1,
      };
    });
  }
  // The distances between the tops of the drawn rows that stand next to each other, past the
  // first of each run (its box shares its top border with a spacer, half a pixel apart).
  function rowPitches() {
    const rows = [...body.children];
    const isRow = (row) => row !== undefined && !row.classList.contains("spacer");
    return rows.flatMap((row, i) =>
      isRow(row) && isRow(rows[i - 1]) && isRow(rows[i - 2])
        ? [row.getBoundingClientRect().top - rows[i - 1].getBoundingClientRect().top]
        : [],
    );
  }
  const keysInView = () => drawnRows().filter((row) => row.inView).map((row) => row.key);

  // Waits until `condition` has held for a while: a key may scroll smoothly, and the page
  // draws the rows of a view once it has the scroll.
  async function untilHolds(condition, what) {
    let held = 0;
    await until(() => {
      held = condition() ? held + 1 : 0;
      return held >= 10;
    }, what);
  }
  const atTop = () => section.scrollTop === 0 && keysInView().length > 0;
  const atBottom = () =>
    section.scrollTop + section.clientHeight >= section.scrollHeight - 2 && keysInView().length > 0;

  // Whether the title and every column header cell are drawn above what lies under them.
  function headerOnTop() {
    const title = section.querySelector(".section-header");
    return [title, ...section.querySelectorAll("th")].every((element) => {
      const box = element.getBoundingClientRect();
      return element.contains(document.elementFromPoint(box.left + 3, box.top + box.height / 2));
    });
  }

  // Lets `more` orders arrive, then reports the view against what it showed before.
  async function viewAfterArrivals(name, more) {
    const shown = keysInView();
    const scrollTop = section.scrollTop;
    const before = count();
    await until(() => count() >= before + more, more + " orders to arrive");
    return {
      name,
      arrived: count() - before,
      shownBefore: shown,
      shownAfter: keysInView(),
      scrollTopBefore: scrollTop,
      scrollTopAfter: section.scrollTop,
      focus: focusedKey(),
      headerOnTop: headerOnTop(),
    };
  }

  async function probe() {
    const { initial, focused, older, previous } = await bridge.invoke("input");
    await until(() => splashOpen, "the splash");
    dismissSplash();
    document.getElementById("connect-btn").click();
    await until(() => connected && count() >= initial, "the connection and its orders");
    const reports = {};

    // The focused order's row in view, its Cancel focused; then the view goes back to the
    // top, where the rows about it are not drawn.
    // Its place: below it stand the orders placed before it, the first one last.
    section.scrollTop = (count() - 1 - older) * rowPitches()[0];
    await until(() => cancelOf(focused)?.getBoundingClientRect().height > 0, focused + "'s row");
    cancelOf(focused).focus({ preventScroll: true });
    section.scrollTop = 0;
    await untilHolds(atTop, "the view at the top");
    reports.shiftTab = { from: focusedKey(), previousDrawn: cancelOf(previous) !== null };
    await pressUntilReleased("Tab", "key", "shift+Tab");
    reports.shiftTab.focus = focusedKey();
    reports.shiftTab.inView = keysInView().includes(focusedKey());
    await pressUntilReleased("Tab", "key", "Tab");
    await pressUntilReleased("Tab", "key", "Tab");
    reports.tab = { focus: focusedKey(), inView: keysInView().includes(focusedKey()) };
    await pressUntilReleased("Tab", "key", "shift+Tab");
    reports.backTo = focusedKey();

    // End and Home with the focus on that Cancel, while orders arrive.
    await pressUntilReleased("End", "key", "End");
    await untilHolds(atBottom, "the view at the bottom");
    reports.end = await viewAfterArrivals("End", 5);
    reports.end.atBottom = atBottom();
    reports.end.pitches = [...new Set(rowPitches())];
    await pressUntilReleased("Home", "key", "Home");
    await untilHolds(atTop, "the view at the top after Home");
    reports.home = await viewAfterArrivals("Home", 5);
    reports.home.newestFirst = keysInView()[0] === body.querySelector("button.btn-cancel")?.dataset.row;

    await bridge.invoke("report", { name: "orders", value: reports });
    await bridge.invoke("done");
  }

  probe().catch((error) =>
    bridge
      .invoke("report", {
        name: "probe failed",
        value: `${error}; scrolled ${section.scrollTop} of ${section.scrollHeight} in ${section.clientHeight}, in view ${JSON.stringify(drawnRows().filter((row) => row.inView))}, drawn ${drawnRows().length}`,
      })
      .then(() => bridge.invoke("done")),
  );
})();
