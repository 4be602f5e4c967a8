// The five palettes read back through computed styles, the theme operations, and the drag
// handle between the positions and orders sections.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openPage } from "./page_harness.mjs";

const VARIABLES = [
  "--bg-primary",
  "--bg-secondary",
  "--bg-toolbar",
  "--text-primary",
  "--text-muted",
  "--border-color",
  "--row-even",
  "--positive",
  "--negative",
  "--accent",
];

// Each palette as the computed colours of the ten variables, in the order above.
const PALETTES = {
  default: [
    "rgb(13, 13, 13)", "rgb(22, 22, 22)", "rgb(28, 28, 28)", "rgb(240, 240, 240)", "rgb(153, 153, 153)",
    "rgb(42, 42, 42)", "rgba(255, 255, 255, 0.04)", "rgb(51, 255, 119)", "rgb(255, 68, 85)", "rgb(85, 153, 255)",
  ],
  terminal: [
    "rgb(0, 0, 0)", "rgb(10, 10, 10)", "rgb(13, 26, 13)", "rgb(0, 255, 65)", "rgb(51, 170, 51)",
    "rgb(26, 58, 26)", "rgba(0, 255, 65, 0.03)", "rgb(0, 255, 65)", "rgb(255, 23, 68)", "rgb(0, 255, 65)",
  ],
  cyberpunk: [
    "rgb(10, 0, 20)", "rgb(18, 0, 32)", "rgb(26, 0, 48)", "rgb(224, 224, 255)", "rgb(128, 128, 187)",
    "rgb(42, 16, 80)", "rgba(0, 229, 255, 0.03)", "rgb(0, 229, 255)", "rgb(255, 64, 129)", "rgb(179, 136, 255)",
  ],
  blood: [
    "rgb(13, 0, 0)", "rgb(26, 0, 0)", "rgb(32, 0, 0)", "rgb(240, 208, 208)", "rgb(153, 68, 68)",
    "rgb(58, 16, 16)", "rgba(255, 23, 68, 0.03)", "rgb(76, 175, 80)", "rgb(255, 23, 68)", "rgb(255, 23, 68)",
  ],
  metal: [
    "rgb(26, 26, 26)", "rgb(34, 34, 34)", "rgb(42, 42, 42)", "rgb(208, 208, 208)", "rgb(128, 128, 128)",
    "rgb(58, 58, 58)", "rgba(255, 255, 255, 0.03)", "rgb(102, 187, 106)", "rgb(239, 83, 80)", "rgb(144, 164, 174)",
  ],
};

// The computed colour of each variable, resolved through a probe element's colour.
function readPalette(variables) {
  const probe = document.createElement("span");
  document.body.append(probe);
  const colours = variables.map((name) => {
    probe.style.color = `var(${name})`;
    return getComputedStyle(probe).color;
  });
  probe.remove();
  return colours;
}

test("each theme gives its palette; a name without one gives the default colours", async () => {
  const page = await openPage();
  try {
    for (const [theme, palette] of Object.entries(PALETTES)) {
      await page.run((name) => applyTheme(name), theme);
      assert.deepEqual(await page.run(readPalette, VARIABLES), palette, theme);
    }
    await page.run(() => applyTheme("sepia"));
    assert.deepEqual(await page.run(readPalette, VARIABLES), PALETTES.default);
    // The page and the product name use them.
    const looks = await page.run(() => ({
      body: getComputedStyle(document.body).backgroundColor,
      name: getComputedStyle(document.querySelector(".app-name")).color,
    }));
    assert.deepEqual(looks, { body: "rgb(13, 13, 13)", name: "rgb(240, 160, 48)" });
  } finally {
    await page.close();
  }
});

test("applyTheme sets the attribute and the index", async () => {
  const page = await openPage();
  try {
    const cases = await page.run(() =>
      ["blood", "default", "terminal", "", "metal", undefined, "sepia", null].map((name) => {
        applyTheme(name);
        return [name ?? "none", document.documentElement.getAttribute("data-theme"), currentThemeIndex];
      }),
    );
    assert.deepEqual(cases, [
      ["blood", "blood", 3],
      ["default", null, 0],
      ["terminal", "terminal", 1],
      ["", null, 0],
      ["metal", "metal", 4],
      ["none", null, 0],
      ["sepia", "sepia", 0],
      ["none", null, 0],
    ]);
  } finally {
    await page.close();
  }
});

test("cycleTheme walks the five themes, stores each and reports it", async () => {
  const page = await openPage();
  try {
    const steps = await page.run(() =>
      [1, 2, 3, 4, 5].map(() => {
        cycleTheme();
        return [document.documentElement.getAttribute("data-theme"), document.getElementById("ob-status").textContent];
      }),
    );
    assert.deepEqual(steps, [
      ["terminal", "Theme: Terminal Green"],
      ["cyberpunk", "Theme: Neon Cyberpunk"],
      ["blood", "Theme: Blood Red"],
      ["metal", "Theme: Metal"],
      [null, "Theme: Default"],
    ]);
    const saved = (await page.calls()).filter(([command]) => command === "save_theme").map(([, args]) => args.theme);
    assert.deepEqual(saved, ["terminal", "cyberpunk", "blood", "metal", "default"]);
  } finally {
    await page.close();
  }
});

test("the stored theme is applied at start-up and the cycle goes on from it", async () => {
  const stored = async (theme) => {
    const page = await openPage({ replies: { get_config: { value: { broker_type: "dxtrade", theme } } } });
    await page.idle();
    const applied = await page.run(() => document.documentElement.getAttribute("data-theme"));
    await page.run(() => cycleTheme());
    const next = await page.run(() => [document.documentElement.getAttribute("data-theme"), currentThemeIndex]);
    await page.close();
    return [applied, ...next];
  };
  assert.deepEqual(await stored("blood"), ["blood", "metal", 4]);
  assert.deepEqual(await stored("sepia"), ["sepia", "terminal", 1]);
});

test("a failed save_theme is logged and the theme stays", async () => {
  const page = await openPage({ replies: { save_theme: { error: "Failed to save config: disk full" } } });
  try {
    await page.run(() => cycleTheme());
    await page.idle();
    assert.equal(await page.run(() => document.documentElement.getAttribute("data-theme")), "terminal");
    assert.equal(await page.text("ob-status"), "Theme: Terminal Green");
    assert.ok(
      page.consoleMessages.some((m) => m.text === "Failed to save theme: Failed to save config: disk full"),
      JSON.stringify(page.consoleMessages),
    );
  } finally {
    await page.close();
  }
});

test("dragging the handle divides the height, each section keeping 15 % to 85 %", async () => {
  const page = await openPage();
  try {
    await page.run(() => document.getElementById("hotkey-splash").remove());
    const shares = () =>
      page.run(() => {
        const usable =
          document.getElementById("main-area").clientHeight - document.getElementById("resize-handle").offsetHeight;
        return [
          document.getElementById("positions-section").offsetHeight / usable,
          document.getElementById("orders-section").offsetHeight / usable,
        ];
      });
    const near = ([positions, orders], [wantPositions, wantOrders]) => {
      assert.ok(Math.abs(positions - wantPositions) < 0.01 && Math.abs(orders - wantOrders) < 0.01, `${positions} ${orders}`);
    };
    near(await shares(), [0.5, 0.5]);

    const box = await page.page.locator("#resize-handle").boundingBox();
    const mouse = page.page.mouse;
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await mouse.move(x, y);
    await mouse.down();
    assert.equal(await page.run(() => document.getElementById("resize-handle").className), "dragging");
    assert.equal(await page.run(() => document.body.style.cursor), "ns-resize");
    await mouse.move(x, 0, { steps: 3 });
    near(await shares(), [0.15, 0.85]);
    await mouse.move(x, 2000, { steps: 3 });
    near(await shares(), [0.85, 0.15]);
    await mouse.move(x, y + 40);
    await mouse.up();
    const released = await shares();
    assert.ok(released[0] > 0.55 && released[0] < 0.85, String(released));
    assert.deepEqual(
      await page.run(() => [document.getElementById("resize-handle").className, document.body.style.cursor]),
      ["", ""],
    );
    // Without a drag under way, moving changes nothing.
    await mouse.move(x, 10);
    assert.deepEqual(await shares(), released);
  } finally {
    await page.close();
  }
});
