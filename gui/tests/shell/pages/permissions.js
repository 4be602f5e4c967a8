"use strict";

// Calls the shell's built-in commands by their full names, then closes its own window
// through the built-in close.
(async () => {
  const { invoke, listen } = window.__KESTRUNE__;
  try {
    const calls = {
      set_title: ["plugin:window|set_title", { value: "renamed by the page" }],
      title: ["plugin:window|title"],
      title_of_own_label: ["plugin:window|title", { label: "main" }],
      set_always_on_top: ["plugin:window|set_always_on_top", { value: true }],
      minimize: ["plugin:window|minimize"],
      set_size: ["plugin:window|set_size", { value: { type: "Logical", width: 10, height: 10 } }],
      create_webview: ["plugin:webview|create_webview", { label: "second" }],
      unknown_name: ["plugin:nothing|here"],
      other_label: ["plugin:window|set_title", { label: "other", value: "renamed elsewhere" }],
      other_label_close: ["plugin:window|close", { label: "other" }],
      granted_not_available: ["plugin:tray|new"],
      malformed: ["plugin:window|set_title", { value: 5 }],
      listen_bad_name: ["plugin:event|listen", { event: "not a name" }],
      own_command: ["get_version"],
    };
    const results = {};
    for (const [name, [cmd, args]] of Object.entries(calls)) results[name] = await outcome(invoke(cmd, args));
    await report("calls", results);

    await report("title_on_x", await outcome(invoke("title_on_x", { title: "renamed by the page" })));

    const received = [];
    await listen("ping", (event) => received.push(event.payload));
    await invoke("emit_ping");
    await report("events", received);
  } catch (error) {
    await report("failure", String(error));
  }
  // Nothing of this page can report after the window has gone.
  await invoke("plugin:window|close");
})();
