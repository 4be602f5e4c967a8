// Shared by the test pages: report an observation to the harness, settle a call into a
// record, and end the run.
"use strict";

function report(name, value) {
  return window.__KESTRUNE__.invoke("report", { name, value });
}

async function outcome(promise) {
  try {
    return { ok: true, value: await promise };
  } catch (error) {
    return { ok: false, type: typeof error, value: error };
  }
}

function finish(run) {
  run()
    .catch((error) => report("failure", String(error)))
    .finally(() => window.__KESTRUNE__.invoke("done"));
}
