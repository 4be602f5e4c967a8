"use strict";

finish(async () => {
  const { invoke, listen } = window.__KESTRUNE__;

  let replaced = false;
  try {
    window.__KESTRUNE__ = null;
  } catch (error) {
    replaced = window.__KESTRUNE__ === null;
  }
  await report("api", {
    frozen: Object.isFrozen(window.__KESTRUNE__),
    keys: Object.keys(window.__KESTRUNE__),
    replaced,
  });

  await report("echo", await outcome(invoke("echo", { list: [1, 2.5, "x"], none: null })));
  await report("echo_without_args", await outcome(invoke("echo")));
  await report("fail", await outcome(invoke("fail")));
  await report("drop", await outcome(invoke("drop")));
  await report("throw", await outcome(invoke("throw")));
  await report("not_json", await outcome(invoke("not_json")));
  await report("unknown", await outcome(invoke("no_such_command")));

  const order = [];
  await Promise.all([invoke("slow").then((v) => order.push(v)), invoke("fast").then((v) => order.push(v))]);
  await report("order", order);

  const ticks = [];
  const unlisten = await listen("tick", (event) => ticks.push(event.payload.seq));
  const sent = await invoke("emit_ticks", { threads: 4, per_thread: 50 });
  await report("ticks", { sent, received: ticks.slice() });
  unlisten();
  await invoke("emit_ticks", { threads: 1, per_thread: 3 });
  await report("ticks_after_unlisten", ticks.length);

  const records = [];
  await listen("payload", (event) => records.push(event));
  await invoke("emit_payload");
  await report("payload", records);
});
