// Which controls a text hides, told by geometry in the engine that lays the page out: shared
// by the window probes and, read as text, by the page's tests in Chromium.
"use strict";

// Every control the pointer can reach now: each visible button, field and list, named by its
// id (else its class or text), with its box and the points a click may land on (its centre
// and its corners two pixels in) that reach it.
function reachableControls() {
  const reaches = (element, [x, y]) => {
    const found = document.elementFromPoint(x, y);
    return found !== null && (found === element || element.contains(found));
  };
  return [...document.querySelectorAll("button, input, select")]
    .filter((element) => element.checkVisibility())
    .map((element) => {
      const box = element.getBoundingClientRect();
      const points = [
        [box.left + box.width / 2, box.top + box.height / 2],
        [box.left + 2, box.top + 2],
        [box.right - 2, box.top + 2],
        [box.left + 2, box.bottom - 2],
        [box.right - 2, box.bottom - 2],
      ];
      return {
        name: element.id || element.className || element.textContent,
        box: [box.left, box.top, box.right, box.bottom],
        points: points.filter((point) => reaches(element, point)).map(([x, y]) => `${x},${y}`),
      };
    })
    .filter((control) => control.points.length > 0);
}

// The controls reached `before` a text showed in the box `textBox` ([left, top, right,
// bottom]) that it lies over, and those that a click on one of their points no longer reaches
// `after` it showed.
function hiddenControls(before, after, [left, top, right, bottom]) {
  const overlaps = ([otherLeft, otherTop, otherRight, otherBottom]) =>
    Math.min(right, otherRight) - Math.max(left, otherLeft) > 0.5 &&
    Math.min(bottom, otherBottom) - Math.max(top, otherTop) > 0.5;
  const reachedAfter = new Map(after.map((control) => [control.name + control.box, control.points.join(" ")]));
  return {
    over: before.filter((control) => overlaps(control.box)).map((control) => control.name),
    lostClicks: before
      .filter((control) => reachedAfter.get(control.name + control.box) !== control.points.join(" "))
      .map((control) => control.name),
  };
}
