// The page's only way to the native side, injected by the shell before any script of the
// page runs: window.__KESTRUNE__ = { invoke(cmd, args), listen(event, callback) }.
//
// A call goes out as {id, cmd, args, secret} (args as JSON text); the shell answers it through
// __deliver("resolve", id, resultJson) or __deliver("reject", id, errorText), and sends
// events through __deliver("event", name, payloadJson). Texts arrive as function
// arguments and are parsed here, so no payload is ever read as code.
//
// The shell injects this script into the top frame only and writes its window's secret in
// place of the placeholder below; a call without the secret, such as one that a frame
// inside the page posts on the channel itself, is refused.
//
// listen registers through the shell's built-in plugin:event|listen, so an event reaches
// the page only where the window's permissions grant it.
(() => {
  "use strict";

  const channel = window.webkit.messageHandlers.kestrune;
  const post = channel.postMessage.bind(channel);
  const secret = "@FRAME_SECRET@";

  // Call ids carry a random prefix of this page, so a reply meant for a page that has
  // since been reloaded matches nothing here.
  const pagePrefix = Array.from(crypto.getRandomValues(new Uint32Array(2)), (word) =>
    word.toString(16).padStart(8, "0")
  ).join("");
  let lastCall = 0;
  const pendingCalls = new Map(); // call id -> { resolve, reject }
  const listeners = new Map(); // event name -> Set of callbacks

  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      let argsJson;
      try {
        argsJson = JSON.stringify(args === undefined ? {} : args);
      } catch (error) {
        reject(String(error));
        return;
      }
      if (typeof argsJson !== "string") {
        reject("The arguments of " + String(cmd) + " are not JSON");
        return;
      }
      lastCall += 1;
      const id = pagePrefix + "-" + lastCall;
      pendingCalls.set(id, { resolve, reject });
      try {
        post({ id, cmd: String(cmd), args: argsJson, secret });
      } catch (error) {
        pendingCalls.delete(id);
        reject(String(error));
      }
    });
  }

  async function listen(event, callback) {
    const name = String(event);
    const eventId = await invoke("plugin:event|listen", { event: name });
    if (!listeners.has(name)) listeners.set(name, new Set());
    // A wrapper per registration, so the same callback registered twice is called twice
    // and each unlisten removes only its own registration.
    const registration = (record) => callback(record);
    listeners.get(name).add(registration);
    return () => {
      if (!listeners.get(name).delete(registration)) return;
      invoke("plugin:event|unlisten", { event: name, eventId }).catch(() => {});
    };
  }

  function settle(id, ok, text) {
    const call = pendingCalls.get(id);
    if (call === undefined) return;
    pendingCalls.delete(id);
    if (!ok) {
      call.reject(text);
      return;
    }
    let result;
    try {
      result = JSON.parse(text);
    } catch (error) {
      call.reject("The reply is not JSON: " + String(error));
      return;
    }
    call.resolve(result);
  }

  function dispatch(name, payloadJson) {
    const callbacks = listeners.get(name);
    if (callbacks === undefined || callbacks.size === 0) return;
    let payload;
    try {
      payload = JSON.parse(payloadJson);
    } catch (error) {
      console.error("kestrune: event " + name + " carries no JSON:", error);
      return;
    }
    for (const callback of Array.from(callbacks)) {
      try {
        callback({ event: name, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  function deliver(kind, name, text) {
    if (kind === "resolve" || kind === "reject") settle(name, kind === "resolve", text);
    else if (kind === "event") dispatch(name, text);
  }

  const api = { invoke, listen };
  Object.defineProperty(api, "__deliver", { value: deliver });
  Object.defineProperty(window, "__KESTRUNE__", { value: Object.freeze(api), enumerable: true });
})();
