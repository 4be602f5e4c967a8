"use strict";

// Puts two frames into the page, one of a foreign (opaque) origin and one of the page's
// own, waits for what each could reach, then makes a call of its own.
finish(async () => {
  const attempts = {};
  const bothReported = new Promise((resolve) => {
    window.addEventListener("message", (event) => {
      attempts[event.data.origin === "null" ? "foreign" : "same_origin"] = event.data.attempt;
      if (Object.keys(attempts).length === 2) resolve();
    });
  });
  for (const sandbox of ["allow-scripts", null]) {
    const frame = document.createElement("iframe");
    if (sandbox !== null) frame.setAttribute("sandbox", sandbox);
    frame.src = "frame.html";
    document.body.append(frame);
  }
  await bothReported;
  await report("frames", attempts);
  // Sent after everything the frames posted, so the harness has seen their calls by now.
  await report("page_call", await outcome(window.__KESTRUNE__.invoke("after_frames")));
});
