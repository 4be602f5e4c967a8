"use strict";

// Records every event it receives, in order, and the moment the burst's reply arrives.
finish(async () => {
  const { invoke, listen } = window.__KESTRUNE__;
  const received = [];
  for (const name of ["state-update", "connection-status", "short-locate-update"]) {
    await listen(name, (event) => received.push([event.event, event.payload.n]));
  }
  await invoke("burst");
  received.push(["reply", null]);
  await report("received", received);
});
