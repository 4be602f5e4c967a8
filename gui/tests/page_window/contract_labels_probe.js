// Once connected and the test's contracts are listed ("input": the labels to wait for),
// reports how the window lays out each row of the positions and orders tables at the
// window's width and at the smallest window's: whether its label or its order's status is
// cut, and its height.
"use strict";

(() => {
  const bridge = window.__KESTRUNE__;
  const { until } = keyPresses;
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const cut = (cell) => cell.scrollWidth > cell.clientWidth || cell.scrollHeight > cell.clientHeight;
  const rowsOf = (id) => [...document.getElementById(id).rows].filter((row) => !row.classList.contains("spacer"));
  const labelsOf = (id) => rowsOf(id).map((row) => row.cells[0]?.textContent);

  function measure() {
    const shown = (id, statusColumn) =>
      rowsOf(id).map((row) => ({
        label: row.cells[0].textContent,
        labelCut: cut(row.cells[0]),
        statusCut: statusColumn === undefined ? false : cut(row.cells[statusColumn]),
        height: row.getBoundingClientRect().height,
      }));
    return { positions: shown("positions-body"), orders: shown("orders-body", 7) };
  }

  async function probe() {
    await until(() => splashOpen, "the splash");
    dismissSplash();
    document.getElementById("connect-btn").click();
    await until(() => connected, "the connection");
    const { labels } = await bridge.invoke("input");
    const listed = () => labels.every((label) => labelsOf("positions-body").includes(label) && labelsOf("orders-body").includes(label));
    await until(listed, "the contracts' rows");
    await nextFrame();
    const measured = { window: measure() };
    // The smallest window's width, as the page lays it out in this one.
    document.documentElement.style.width = "900px";
    await nextFrame();
    measured.smallest = measure();
    await bridge.invoke("report", { name: "measured", value: measured });
    await bridge.invoke("done");
  }

  // A failure says which rows the tables show.
  probe().catch((error) => {
    const shown = JSON.stringify([labelsOf("positions-body"), labelsOf("orders-body")]);
    return bridge.invoke("report", { name: "probe failed", value: String(error) + "; rows " + shown }).then(() => bridge.invoke("done"));
  });
})();
