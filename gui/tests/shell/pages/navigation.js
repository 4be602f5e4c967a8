"use strict";

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

(async () => {
  // The first call of this page stays unanswered until the next page asks (second.js).
  window.__KESTRUNE__.invoke("hold");
  window.documentMarker = "navigation.html";

  const attempts = [
    () => (location.href = "https://example.invalid/"),
    () => (location.href = "file:///etc/hostname"),
    () => (location.href = "kestrune://elsewhere/index.html"),
    () => (location.href = "about:blank"),
    () => document.getElementById("link").click(),
    () => document.getElementById("form").submit(),
  ];
  for (const attempt of attempts) {
    attempt();
    await pause(100);
  }
  const opened = window.open("https://example.invalid/popup");

  await report("after_attempts", { href: location.href, marker: window.documentMarker, opened: opened !== null });
  location.href = "second.html";
})();
