// Clicks the rows' Close and Cancel buttons with the real pointer, at their centre and a few
// pixels inside their right edge, in tables longer than their sections, at each window width
// the test gives, and reports for each click whether it reached the button and settled its
// row's call, and whether either table moved. A click whose press went elsewhere (a scroll
// bar over the button) is told by the pointer's next move reaching the page after it. Then,
// at each width in the smallest height the window allows, reports whether the short-locate
// pane scrolls and which of its form's controls reach into its scroll bar's room.
// The input: "widths", "insets" (pixels inside the right edge; "centre" for the centre) and
// "rows" (the positions and orders listed).
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const { until, press, pause } = keyPresses;
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const frames = async () => {
    await nextFrame();
    await nextFrame();
  };
  const sections = ["positions-section", "orders-section"].map((id) => document.getElementById(id));
  const tables = [
    { name: "positions", section: sections[0], buttons: "#positions-body button.btn-close" },
    { name: "orders", section: sections[1], buttons: "#orders-body button.btn-cancel" },
  ];

  // The last pointer move and click the page was told of.
  let pointer = null;
  let clicked = null;
  document.addEventListener("mousemove", (event) => (pointer = [event.clientX, event.clientY]), true);
  document.addEventListener("click", (event) => (clicked = event.target), true);

  // Where the tables stand: each section's scroll and the top of every row drawn.
  const tablesPlace = () =>
    JSON.stringify({
      scrolled: sections.map((section) => section.scrollTop),
      rows: [...document.querySelectorAll("#positions-body tr, #orders-body tr")].map((row) => row.getBoundingClientRect().top),
    });

  async function resize(width, height) {
    await press("windowsize", "%window", String(width), String(height));
    await until(
      () => innerWidth === width && innerHeight === height,
      () => `the window ${width}x${height} (it is ${innerWidth}x${innerHeight})`,
    );
    await frames();
  }

  // A button of `table` wholly in view below the column header, whose row no click has
  // chosen before: the table is scrolled on past the rows already used.
  async function freshButton(table, used) {
    const { section } = table;
    const head = section.querySelector("th").getBoundingClientRect();
    const view = section.getBoundingClientRect();
    const inView = (button) => {
      const box = button.getBoundingClientRect();
      return box.top >= head.bottom && box.bottom <= view.bottom;
    };
    for (;;) {
      const button = [...document.querySelectorAll(table.buttons)].find((each) => inView(each) && !used.has(each.dataset.row));
      if (button) return button;
      if (section.scrollTop + section.clientHeight >= section.scrollHeight) throw new Error(`no unused row left in ${table.name}`);
      // A row's height (not a spacer's, which stands for the orders not drawn).
      section.scrollTop += document.querySelector(table.buttons).closest("tr").getBoundingClientRect().height;
      await frames();
    }
  }

  // One real click on `button`, `inset` pixels inside its right edge (or at its centre), then
  // a move to `aside`, a point over no control: once the page has that move, it has had the
  // click.
  async function click(table, button, inset, aside) {
    const box = button.getBoundingClientRect();
    const x = inset === "centre" ? Math.round(box.left + box.width / 2) : Math.floor(box.right - inset);
    const y = Math.round(box.top + box.height / 2);
    const row = button.dataset.row;
    const before = tablesPlace();
    clicked = null;
    pointer = null;
    await press("mousemove", "--window", "%window", String(x), String(y), "click", "1",
      "mousemove", "--window", "%window", ...aside.map(String));
    await until(() => pointer?.[0] === aside[0] && pointer?.[1] === aside[1], "the pointer's move after the click");
    const reached = clicked !== null && button.contains(clicked);
    // The row's call has settled once its button (in whichever row now stands for it) is
    // enabled again.
    if (reached) {
      const settled = () => [...document.querySelectorAll(table.buttons)].some((each) => each.dataset.row === row && !each.disabled);
      await until(settled, `${row}'s ${table.name} call to settle`);
    }
    await frames();
    return {
      table: table.name,
      inset,
      row,
      at: [x, y],
      box: [box.left, box.top, box.right, box.bottom],
      reached,
      moved: tablesPlace() !== before,
    };
  }

  // The short-locate pane's room for its scroll bar, and the controls of its form that reach
  // into it.
  function paneRoom() {
    const pane = document.getElementById("locate-pane");
    const box = pane.getBoundingClientRect();
    const contentRight = box.left + pane.clientLeft + pane.clientWidth;
    return {
      scrolls: pane.scrollHeight > pane.clientHeight,
      barRoom: box.right - contentRight,
      under: [...document.querySelectorAll("#locate-pane button, #locate-pane input, #locate-pane select")]
        .filter((control) => control.checkVisibility() && control.getBoundingClientRect().right > contentRight)
        .map((control) => control.id),
    };
  }

  async function probe() {
    const input = await bridge.invoke("input");
    await until(() => splashOpen, "the splash");
    dismissSplash();
    const splash = document.getElementById("hotkey-splash");
    await until(() => getComputedStyle(splash).display === "none", "the splash to go");
    document.getElementById("connect-btn").click();
    await until(
      () =>
        connected &&
        document.querySelectorAll(tables[0].buttons).length === input.rows &&
        Number(document.getElementById("ord-count").textContent) > input.rows,
      "the connection with its positions and orders",
    );
    const height = innerHeight;
    // A point over the metrics bar's empty left part, and a second one beside it: each click
    // is followed by a move to the other, so a move the page repeats at the pointer's place
    // is never taken for it.
    const metrics = document.getElementById("metrics-bar").getBoundingClientRect();
    const asides = [40, 80].map((x) => [x, Math.round(metrics.top + metrics.height / 2)]);

    const clicks = [];
    const used = new Map(tables.map((table) => [table, new Set()]));
    for (const width of input.widths) {
      await resize(width, height);
      for (const table of tables) {
        for (const inset of input.insets) {
          // No focused button to keep in view while the table is scrolled to the next row.
          document.activeElement?.blur();
          const button = await freshButton(table, used.get(table));
          used.get(table).add(button.dataset.row);
          const shown = await click(table, button, inset, asides[clicks.length % 2]);
          clicks.push({ width, ...shown });
        }
      }
    }

    const pane = [];
    toggleLocatePane();
    for (const width of input.widths) {
      await resize(width, 500);
      pane.push({ width, ...paneRoom() });
    }
    // A moment for the window to composite the last frames; the picture is for a person, no
    // check rests on it.
    await frames();
    await pause(250);
    await bridge.invoke("screenshot");
    await bridge.invoke("report", { name: "clicks", value: clicks });
    await bridge.invoke("report", { name: "pane", value: pane });
    await bridge.invoke("done");
  }

  probe().catch((error) =>
    bridge
      .invoke("report", {
        name: "probe failed",
        value: `${error}; ${document.getElementById("ob-status").textContent}; scrolled ${sections.map((s) => s.scrollTop)}`,
      })
      .then(() => bridge.invoke("done")),
  );
})();
