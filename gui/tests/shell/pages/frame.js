"use strict";

// Inside a frame of the page: tries to call a command without the page's bridge, then
// tells the page what it could reach.
(() => {
  const attempt = { bridge: window.__KESTRUNE__ !== undefined };
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers ? handlers.kestrune : undefined;
  attempt.channel = channel !== undefined;
  if (channel !== undefined) {
    // Calls shaped as the bridge sends them, with no secret or a guessed one.
    for (const secret of [undefined, "", "0".repeat(32)]) {
      channel.postMessage({ id: "forged", cmd: "forged_direct", args: "{}", secret });
    }
  }
  // A frame of the page's own origin shares its realm and may use its bridge as the page
  // does; a foreign frame must not reach it.
  if (window.origin === "null") {
    try {
      window.parent.__KESTRUNE__.invoke("forged_via_parent");
      attempt.parent = "reached";
    } catch (error) {
      attempt.parent = "blocked";
    }
  }
  window.parent.postMessage({ origin: String(window.origin), attempt }, "*");
})();
