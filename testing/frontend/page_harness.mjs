// Opens the program's page in headless Chromium: the embedded files served under their
// real policy (from page_assets), a mock bridge in place of the shell's, and a clock the
// test moves. The mock answers each command from a reply table, records every call and
// can hold a reply until the test settles it.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

const ORIGIN = "http://app.test";

function servedFiles() {
  const tool = process.env.PAGE_ASSETS;
  if (!tool) throw new Error("PAGE_ASSETS names the page_assets program");
  return JSON.parse(execFileSync(tool, { encoding: "utf8", maxBuffer: 64 << 20 }));
}

// Replies of every command the page calls at load, as the native side gives them with no
// configuration loaded; a test replaces the ones it cares about.
const DEFAULT_REPLIES = {
  get_version: { value: "0.9.360 (6059ce93)" },
  get_hotkeys: { value: [] },
  get_config: { value: readFixture("config_payload.json") },
  get_state: { value: { connected: false, account: null, state: null } },
};

export function readFixture(name) {
  return JSON.parse(readFileSync(new URL("fixtures/" + name, import.meta.url), "utf8"));
}

// Runs in the page before its scripts: the bridge's shape, frozen like the real one.
function installMockBridge(replies) {
  const calls = [];
  const held = [];
  const listeners = new Map();
  const violations = [];
  document.addEventListener("securitypolicyviolation", (event) => {
    violations.push(event.violatedDirective + " " + event.blockedURI);
  });
  function invoke(command, args) {
    calls.push(args === undefined ? [command] : [command, structuredClone(args)]);
    const reply = replies[command] ?? { value: null };
    if (reply.hold) {
      return new Promise((resolve, reject) => held.push({ command, resolve, reject }));
    }
    return "error" in reply ? Promise.reject(reply.error) : Promise.resolve(structuredClone(reply.value));
  }
  function listen(event, callback) {
    if (!listeners.has(event)) listeners.set(event, []);
    listeners.get(event).push(callback);
    return Promise.resolve(() => {});
  }
  const control = {
    calls,
    violations,
    replies,
    emit(event, payload) {
      for (const callback of listeners.get(event) ?? []) callback({ event, payload: structuredClone(payload) });
    },
    // Settles the oldest held call of `command` with { value } or { error }.
    settle(command, outcome) {
      const index = held.findIndex((call) => call.command === command);
      if (index < 0) throw new Error("no held call of " + command);
      const [call] = held.splice(index, 1);
      if ("error" in outcome) call.reject(outcome.error);
      else call.resolve(outcome.value);
    },
  };
  Object.defineProperty(window, "__mock", { value: control });
  Object.defineProperty(window, "__KESTRUNE__", { value: Object.freeze({ invoke, listen }), enumerable: true });
}

let browser;
let files;

before(async () => {
  files = servedFiles();
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
});

after(async () => {
  await browser?.close();
});

export function servedFile(path) {
  return files[path];
}

// The page loaded with `replies` over the defaults, its clock stopped at `time`, and
// start-up finished (every call of the load answered or held).
export async function openPage({ replies = {}, time = new Date("2026-03-02T14:30:00Z"), waitForInit = true } = {}) {
  const context = await browser.newContext({
    locale: "en-US",
    timezoneId: "America/New_York",
    viewport: { width: 1000, height: 620 },
  });
  const page = await context.newPage();
  const consoleMessages = [];
  page.on("console", (message) => consoleMessages.push({ type: message.type(), text: message.text() }));
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(String(error)));
  await page.route(ORIGIN + "/**", (route) => {
    const path = new URL(route.request().url()).pathname;
    const file = files[path];
    if (!file) return route.fulfill({ status: 404, body: "" });
    const headers = { "content-type": file.contentType };
    if (file.policy) headers["content-security-policy"] = file.policy;
    return route.fulfill({ status: 200, headers, body: file.body });
  });
  // Installed a moment early and paused at `time`: the page's clock moves only when the
  // test moves it, however slowly the machine runs.
  await page.clock.install({ time: new Date(time.getTime() - 1000) });
  await page.clock.pauseAt(time);
  await page.addInitScript(installMockBridge, { ...DEFAULT_REPLIES, ...replies });
  await page.goto(ORIGIN + "/index.html");
  const harness = new PageUnderTest(context, page, consoleMessages, pageErrors);
  if (waitForInit) await harness.waitForCall("get_state");
  return harness;
}

class PageUnderTest {
  constructor(context, page, consoleMessages, pageErrors) {
    this.context = context;
    this.page = page;
    this.consoleMessages = consoleMessages;
    this.pageErrors = pageErrors;
  }

  close() {
    return this.context.close();
  }

  calls() {
    return this.page.evaluate(() => window.__mock.calls);
  }

  commands() {
    return this.page.evaluate(() => window.__mock.calls.map(([command]) => command));
  }

  async waitForCall(command, count = 1) {
    await this.page.waitForFunction(
      ([name, wanted]) => window.__mock.calls.filter(([called]) => called === name).length >= wanted,
      [command, count],
    );
  }

  setReply(command, reply) {
    return this.page.evaluate(([name, outcome]) => (window.__mock.replies[name] = outcome), [command, reply]);
  }

  // Settles the oldest held call, then lets the page's handlers run.
  async settle(command, outcome) {
    await this.page.evaluate(([name, result]) => window.__mock.settle(name, result), [command, outcome]);
    await this.idle();
  }

  async emit(event, payload) {
    await this.page.evaluate(([name, value]) => window.__mock.emit(name, value), [event, payload]);
    await this.idle();
  }

  // Fades the start-up splash out, so clicks reach the page below it.
  async dismissSplash() {
    await this.page.evaluate(() => dismissSplash());
    await this.page.clock.runFor(300);
  }

  // Lets pending promise callbacks run (no timers move).
  idle() {
    return this.page.evaluate(() => new Promise((resolve) => queueMicrotask(resolve)).then(() => null));
  }

  // Runs a script function in the page, e.g. a call of one of the page's functions.
  run(fn, arg) {
    return this.page.evaluate(fn, arg);
  }

  text(id) {
    return this.page.evaluate((elementId) => document.getElementById(elementId).textContent, id);
  }

  // Policy violations reported by the document or the console, and uncaught errors.
  problems() {
    return this.page.evaluate(() => window.__mock.violations).then((violations) => [
      ...violations,
      ...this.consoleMessages.filter((message) => /Content Security Policy/i.test(message.text)).map((m) => m.text),
      ...this.pageErrors,
    ]);
  }
}
