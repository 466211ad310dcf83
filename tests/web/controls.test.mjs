// The page's controls on emulated phones and tablets: zoom and turn controls that send the
// keyboard's keys, every control at least 44 x 44 CSS pixels and wholly on screen on every
// viewport from the Fold's narrow screen to a tablet, both ways up, More open or shut; clear
// of notches (safe-area insets given by the emulation); Full screen where the browser offers
// it; no control keeps the keyboard focus; the names and states assistive technology reads.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { mkdirSync } from "node:fs";
import { sharedBrowser, openGame, frames, probe } from "./support/browser.mjs";
import { pixel5, pixel5Sideways, tapButton, tapControl, hold, sleep } from "./support/touch.mjs";

const site = process.env.QUORVEL_TEST_SITE_DIR;
const shots = process.env.QUORVEL_SHOTS_DIR;
const seed = 7;

const freshContext = sharedBrowser("quorvel-controls-");

async function withPhone(body, { device = phone(393, 851), beforeLoad = null } = {}) {
  mkdirSync(shots, { recursive: true });
  const { context, origin } = await freshContext();
  try {
    const url = `${origin}?seed=${seed}`;
    const page = await openGame(context, url, undefined, device, beforeLoad ?? []);
    await body(page, context);
  } finally {
    await context.close();
  }
}

// A touch screen of width x height CSS pixels at a pixel ratio of 1.
function phone(width, height) {
  return {
    userAgent: pixel5.userAgent,
    viewport: { width, height, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: width > height },
  };
}

function control(page, text) {
  return page.evaluateHandle((label) => [...document.querySelectorAll("#controls button")].find((b) => b.textContent === label), text);
}

async function centreOf(page, text) {
  return page.evaluate((label) => {
    const rect = [...document.querySelectorAll("#controls button")].find((b) => b.textContent === label).getBoundingClientRect();
    return [rect.left + rect.width / 2, rect.top + rect.height / 2];
  }, text);
}

const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const dot = (a, b) => a.reduce((sum, v, i) => sum + v * b[i], 0);

test("the zoom and turn controls, held, move the camera as their keys held do", async () => {
  await withPhone(async (page) => {
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    const cases = [["Zoom in", "r"], ["Zoom out", "f"], ["Turn left", "a"], ["Turn right", "d"], ["Turn up", "w"], ["Turn down", "s"]];
    // The camera halfway between its zoom limits, through the game's own scroll handling.
    const halfway = async () => {
      const { distance, minDistance, maxDistance } = await probe(page);
      await page.evaluate((notches) => Module._quorvelZoom(notches), (distance - (minDistance + maxDistance) / 2) / (maxDistance / 10));
      await frames(page, 2);
    };
    for (const [label, key] of cases) {
      if (label.startsWith("Zoom")) {
        await halfway();
        const start = (await probe(page)).distance;
        await hold(page, await centreOf(page, label), 200);
        const a = (await probe(page)).distance - start;
        await frames(page, 30);
        await halfway();
        const again = (await probe(page)).distance;
        await page.keyboard.down(key);
        await sleep(200);
        await page.keyboard.up(key);
        const b = (await probe(page)).distance - again;
        assert.ok(a !== 0 && Math.sign(a) === Math.sign(b), `${label}: ${a} by the control, ${b} by ${key}`);
      } else {
        // The way the camera turned: the axis of the turn from one eye to the next (each turn
        // well under half a circle), once it has come to rest.
        const start = await probe(page);
        await hold(page, await centreOf(page, label), 200);
        await frames(page, 60);
        const byControl = await probe(page);
        await page.keyboard.down(key);
        await sleep(200);
        await page.keyboard.up(key);
        await frames(page, 60);
        const byKey = await probe(page);
        const [a, b] = [cross(start.eye, byControl.eye), cross(byControl.eye, byKey.eye)];
        assert.ok(dot(a, a) > 1e-6 && dot(a, b) > 0, `${label}: ${a} by the control, ${b} by ${key}`);
      }
      await frames(page, 30);
    }
    assert.equal((await probe(page)).gameState, 1, "no box was clicked");
    assert.deepEqual(page.problems, []);
  }, { device: phone(393, 851) });
});

// Every control shown: its size, whether it is wholly inside the window (and the safe area),
// and whether it overlaps the canvas.
async function controlLayout(page) {
  return page.evaluate(() => {
    const style = getComputedStyle(document.body);
    const inset = ["Top", "Right", "Bottom", "Left"].map((side) => parseFloat(style["padding" + side]) || 0);
    const area = { left: inset[3], top: inset[0], right: innerWidth - inset[1], bottom: innerHeight - inset[2] };
    const canvas = Module.canvas.getBoundingClientRect();
    const within = (r) => r.left >= area.left - 0.5 && r.top >= area.top - 0.5 && r.right <= area.right + 0.5 && r.bottom <= area.bottom + 0.5;
    const overlaps = (r) => r.left < canvas.right - 0.5 && r.right > canvas.left + 0.5 && r.top < canvas.bottom - 0.5 && r.bottom > canvas.top + 0.5;
    const shown = [...document.querySelectorAll("#controls button")].filter((b) => b.offsetParent !== null);
    return {
      inset,
      canvas: { width: canvas.width, height: canvas.height, within: within(canvas) },
      controls: shown.map((b) => {
        const r = b.getBoundingClientRect();
        return { text: b.textContent, width: r.width, height: r.height, within: within(r), overCanvas: overlaps(r), fits: b.scrollWidth <= b.clientWidth };
      }),
    };
  });
}

function assertReachable(layout, where) {
  assert.ok(layout.canvas.width >= 100 && layout.canvas.height >= 100 && layout.canvas.within,
    `${where}: canvas ${layout.canvas.width} x ${layout.canvas.height}`);
  for (const c of layout.controls) {
    assert.ok(c.width >= 44 && c.height >= 44, `${where}: "${c.text}" is ${c.width} x ${c.height}`);
    assert.ok(c.within, `${where}: "${c.text}" wholly on screen`);
    assert.ok(!c.overCanvas, `${where}: "${c.text}" off the game's drawing`);
    assert.ok(c.fits, `${where}: "${c.text}" holds its label`);
  }
}

async function setMore(page, open) {
  if ((await page.$eval("#more-button", (b) => b.getAttribute("aria-expanded"))) !== String(open)) {
    await tapControl(page, "More");
  }
  await frames(page, 3);
}

test("every control is at least 44 x 44 CSS pixels, wholly on screen and off the canvas, from the Fold's 280 x 653 to a tablet, both ways up, More open or shut", async () => {
  await withPhone(async (page) => {
    // The Free camera shows the roll controls too: the most controls there are.
    await tapButton(page, "Options");
    await tapButton(page, "Camera Mode");
    assert.equal(await page.evaluate(() => Module._quorvelCameraFree()), 1);
    await tapButton(page, "Back");
    // How many controls were shown, and how many there are (checked once every screen was seen).
    const shownCounts = [];
    const sizes = [[280, 653], [320, 568], [360, 640], [375, 667], [393, 851], [412, 915], [600, 960], [768, 1024], [820, 1180], [1024, 1366]];
    for (const [width, height] of sizes) {
      for (const [w, h] of [[width, height], [height, width]]) {
        await page.emulate(phone(w, h));
        await frames(page, 4);
        for (const open of [false, true]) {
          await setMore(page, open);
          await sleep(600);
          const layout = await controlLayout(page);
          assertReachable(layout, `${w} x ${h}, More ${open ? "open" : "shut"}`);
          shownCounts.push([`${w} x ${h} ${open ? "open" : "shut"}`, layout.controls.length, open ? 24 : 14]);
          if (w === 653 && h === 280 && open) {
            await page.screenshot({ path: path.join(shots, "fold-sideways-more-open.png") });
          }
          if (w === 280 && open) {
            await page.screenshot({ path: path.join(shots, "fold-upright-more-open.png") });
          }
        }
      }
    }
    for (const [where, shown, expected] of shownCounts) {
      assert.equal(shown, expected, `${where}: the controls shown`);
    }
    assert.deepEqual(page.problems, []);
  }, { device: phone(280, 653) });
});

test("held sideways with a notch, the canvas and every control keep clear of the safe-area insets", async () => {
  await withPhone(async (page) => {
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    const session = await page.createCDPSession();
    const insets = { top: 0, left: 47, right: 47, bottom: 21 };
    await session.send("Emulation.setSafeAreaInsetsOverride", { insets });
    await frames(page, 4);
    for (const open of [false, true]) {
      await setMore(page, open);
      const layout = await controlLayout(page);
      assert.deepEqual(layout.inset, [insets.top, insets.right, insets.bottom, insets.left], "the page keeps the insets");
      assertReachable(layout, `notched, More ${open ? "open" : "shut"}`);
      const backing = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
      assert.deepEqual((await probe(page)).framebuffer, backing);
    }
    await setMore(page, false);
    await page.screenshot({ path: path.join(shots, "phone-sideways-notch.png") });
    await session.detach();
    assert.deepEqual(page.problems, []);
  }, { device: { ...pixel5Sideways, viewport: { ...pixel5Sideways.viewport, deviceScaleFactor: 1 } } });
});

test("Full screen is offered where the browser has it, and fills the screen with the canvas fitted", async () => {
  await withPhone(async (page) => {
    await setMore(page, true);
    assert.equal(await page.$eval("#full-screen", (b) => b.hidden), false);
    await tapControl(page, "Full screen");
    await page.waitForFunction(() => !!document.fullscreenElement, { timeout: 5000 });
    await frames(page, 6);
    assert.equal(await page.$eval("#full-screen", (b) => b.getAttribute("aria-pressed")), "true");
    const fitted = await page.evaluate(() => {
      const r = Module.canvas.getBoundingClientRect();
      return [Module.canvas.width, Module.canvas.height, Math.round(r.width * devicePixelRatio), Math.round(r.height * devicePixelRatio)];
    });
    assert.deepEqual(fitted.slice(0, 2), fitted.slice(2), "the canvas's backing store follows its size");
    assert.deepEqual((await probe(page)).framebuffer, fitted.slice(0, 2));
    // The screen turned while full: the canvas follows its new place.
    await page.emulate(phone(851, 393));
    await frames(page, 6);
    const turned = await page.evaluate(() => {
      const r = Module.canvas.getBoundingClientRect();
      return [Module.canvas.width, Module.canvas.height, Math.round(r.width * devicePixelRatio), Math.round(r.height * devicePixelRatio)];
    });
    assert.deepEqual(turned.slice(0, 2), turned.slice(2), "sideways in full screen, the backing store follows");
    assert.deepEqual((await probe(page)).framebuffer, turned.slice(0, 2));
    await tapControl(page, "Full screen");
    await page.waitForFunction(() => !document.fullscreenElement, { timeout: 5000 });
    assert.equal(await page.$eval("#full-screen", (b) => b.getAttribute("aria-pressed")), "false");
    assert.deepEqual(page.problems, []);
  });
  await withPhone(async (page) => {
    await setMore(page, true);
    assert.equal(await page.$eval("#full-screen", (b) => b.hidden), true, "no Full screen where the browser has none");
    assert.deepEqual(page.problems, []);
  }, { beforeLoad: () => Object.defineProperty(Document.prototype, "fullscreenEnabled", { get: () => false }) });
});

test("a tap on a control leaves the keyboard with the game: Enter after More acts in the game only", async () => {
  await withPhone(async (page) => {
    const height = await page.evaluate(() => Module.canvas.getBoundingClientRect().height);
    await tapControl(page, "More");
    assert.equal(await page.$eval("#more-button", (b) => b.getAttribute("aria-expanded")), "true");
    // Down selects Play on the main menu, Enter chooses it.
    await page.keyboard.press("ArrowDown");
    await frames(page, 2);
    await page.keyboard.press("Enter");
    await frames(page, 3);
    assert.equal((await probe(page)).screen, "difficulty", "Enter acted in the game");
    assert.equal(await page.$eval("#more-button", (b) => b.getAttribute("aria-expanded")), "true", "and did not toggle More");
    await page.keyboard.press("Space");
    await frames(page, 3);
    assert.equal(await page.$eval("#more-button", (b) => b.getAttribute("aria-expanded")), "true", "nor did Space");
    assert.equal(await page.evaluate(() => Module.canvas.getBoundingClientRect().height), height, "the game kept its size");
    assert.equal(await page.evaluate(() => document.activeElement === Module.canvas), true, "the canvas has the focus");
    // After a held control too.
    await tapControl(page, "Spread");
    assert.equal(await page.evaluate(() => document.activeElement === Module.canvas), true);
    assert.deepEqual(page.problems, []);
  }, { device: phone(600, 960) });
});

test("the canvas has a name, the controls are a labelled group, held and switch controls say their state, the loading line is a live region", async () => {
  await withPhone(async (page) => {
    const session = await page.createCDPSession();
    const { nodes } = await session.send("Accessibility.getFullAXTree");
    await session.detach();
    const named = (role, name) => nodes.some((n) => n.role && n.role.value === role && n.name && n.name.value === name);
    assert.ok(nodes.some((n) => n.name && n.name.value === "Quorvel, the game" && !n.ignored), "the canvas's name");
    assert.ok(named("group", "Game controls"), "the labelled group");
    const states = await page.evaluate(() => Object.fromEntries(
      [...document.querySelectorAll("#controls button")].map((b) => [b.textContent, b.getAttribute("aria-pressed")])));
    for (const label of ["Home view", "Spread", "Pull", "Zoom in", "Zoom out", "Turn left", "Turn right", "Turn up", "Turn down", "Front", "Top", "Roll left"]) {
      assert.equal(states[label], "false", `${label} says it is not held`);
    }
    assert.equal(states["Tap marks"], "false");
    assert.equal(states.Vibration, "true");
    // The loading line as the page starts with it.
    const status = await page.evaluate(async () => {
      const html = await (await fetch("index.html")).text();
      const line = new DOMParser().parseFromString(html, "text/html").getElementById("status");
      return [line.getAttribute("role"), line.getAttribute("aria-live")];
    });
    assert.deepEqual(status, ["status", "polite"]);
    assert.deepEqual(page.problems, []);
  });
});
