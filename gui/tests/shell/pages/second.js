"use strict";

// This page's first call has the same number as the held call of the page before, whose
// late reply must not settle it.
finish(async () => {
  const result = await outcome(window.__KESTRUNE__.invoke("release_held"));
  await report("second_page", { href: location.href, result });
});
