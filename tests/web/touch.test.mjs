// The seeded game on an emulated phone (Pixel 5: 393 x 851 CSS pixels at a pixel ratio of
// 2.75, touch; at a ratio of 1 where the ratio plays no part), played with real touch events: a tap is one click at the finger, a hold
// marks, a drag turns the camera, a pinch zooms, the page's controls send the game's keys,
// the audio starts on a tap, and upright and sideways the game gets a canvas that shows the
// whole block.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { mkdirSync } from "node:fs";
import { serve, launch, openGame, temporaryFolder, frames, probe } from "./support/browser.mjs";
import { GameState, boxes, cssPoint } from "./support/player.mjs";
import {
  pixel5, pixel5AtRatio1, pixel5Sideways, tap, tapButton, hold, drag, pinch, recordButtonChanges, buttonChanges, tapControl, sleep,
} from "./support/touch.mjs";

const site = process.env.QUORVEL_TEST_SITE_DIR;
const shots = process.env.QUORVEL_SHOTS_DIR;
const seed = 7;

// One browser serves the tests that need no flags of their own, each in a fresh context of
// its own (its own storage), which saves a launch per test.
let shared = null;
after(async () => {
  if (shared) {
    await shared.browser.close();
    await shared.server.close();
    await shared.profile.remove();
  }
});

async function withPhone(body, { args = [], device = pixel5 } = {}) {
  mkdirSync(shots, { recursive: true });
  if (args.length > 0) {
    const server = await serve(site);
    const profile = await temporaryFolder("quorvel-touch-");
    const browser = await launch(profile.folder, args);
    try {
      await body(await openGame(browser, `${server.url}?seed=${seed}`, undefined, device));
    } finally {
      await browser.close();
      await server.close();
      await profile.remove();
    }
    return;
  }
  if (!shared) {
    const server = await serve(site);
    const profile = await temporaryFolder("quorvel-touch-");
    shared = { server, profile, browser: await launch(profile.folder) };
  }
  const context = await shared.browser.createBrowserContext();
  try {
    await body(await openGame(context, `${shared.server.url}?seed=${seed}`, undefined, device));
  } finally {
    await context.close();
  }
}

// A box that shows, far from a framebuffer point (where a finger was before).
function boxAwayFrom(all, [x, y], distance) {
  const index = all.findIndex((b) => b.pixel && !b.revealed && !b.marked && Math.hypot(b.pixel[0] - x, b.pixel[1] - y) > distance);
  assert.ok(index >= 0, "a box away from the last tap");
  return index;
}

function centre(rect) {
  return [(rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2];
}

test("a tap reveals exactly the box under the finger, also right after a tap on a menu button elsewhere", async () => {
  await withPhone(async (page) => {
    await tapButton(page, "Play");
    const simple = (await probe(page)).buttons.find((b) => b.text === "Simple");
    await tapButton(page, "Simple");
    assert.equal((await probe(page)).screen, "play");
    const all = await boxes(page);
    const target = boxAwayFrom(all, centre(simple.rect), 150);
    const pixel = all[target].pixel;
    await recordButtonChanges(page);
    await tap(page, await cssPoint(page, pixel));
    const changes = await buttonChanges(page);
    assert.equal(changes.length, 2, `one press and one release: ${JSON.stringify(changes)}`);
    for (const [change, status] of [[changes[0], 1], [changes[1], 0]]) {
      assert.equal(change.button, 0);
      assert.equal(change.status, status);
      assert.ok(Math.abs(change.x - pixel[0]) <= 2 && Math.abs(change.y - pixel[1]) <= 2,
        `at the finger: ${change.x},${change.y} for ${pixel}`);
    }
    const after = await boxes(page);
    assert.equal(after[target].revealed, true, "the tapped box is revealed");
    assert.equal((await probe(page)).gameState, GameState.Running);
    assert.deepEqual(page.problems, []);
  });
});

test("a hold marks the box under the finger at the hold time; lifting the finger does nothing more", async () => {
  await withPhone(async (page) => {
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    await tap(page, await cssPoint(page, (await boxes(page)).find((b) => b.pixel).pixel));
    const all = await boxes(page);
    const target = all.findIndex((b) => b.pixel && !b.revealed);
    const [x, y] = await cssPoint(page, all[target].pixel);
    const revealed = all.filter((b) => b.revealed).length;
    await recordButtonChanges(page);
    await page.touchscreen.touchStart(x, y);
    let marked = false;
    for (const begun = Date.now(); !marked && Date.now() - begun < 5000;) {
      await sleep(200);
      marked = (await boxes(page))[target].marked;
    }
    assert.equal(marked, true, "marked while the finger is still down");
    await page.touchscreen.touchEnd();
    await frames(page, 3);
    const after = await boxes(page);
    assert.equal(after[target].marked, true);
    assert.equal(after.filter((b) => b.revealed).length, revealed, "nothing revealed");
    assert.deepEqual((await buttonChanges(page)).map((c) => [c.button, c.status]), [[1, 1], [1, 0]], "one right click");
    assert.deepEqual(page.problems, []);
  });
});

test("a one-finger drag turns the camera and reveals nothing", async () => {
  await withPhone(async (page) => {
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    await tap(page, await cssPoint(page, (await boxes(page)).find((b) => b.pixel).pixel));
    const all = await boxes(page);
    const start = await cssPoint(page, all.find((b) => b.pixel && !b.revealed).pixel);
    const eye = (await probe(page)).eye;
    await drag(page, start, [90, 30]);
    const after = await probe(page);
    assert.notDeepEqual(after.eye, eye, "the camera turned");
    assert.equal(after.pressedButton, -1, "the drag ended with the finger");
    assert.equal((await boxes(page)).filter((b) => b.revealed).length, all.filter((b) => b.revealed).length);
    assert.deepEqual(page.problems, []);
  });
});

test("a moved finger drags with the button the Camera Drag Button option allows; with None it turns nothing", async () => {
  await withPhone(async (page) => {
    // The option (stepped on from the default, Both, which the drag above plays with), and the
    // button a moved finger presses (-1: none).
    const cases = [[3, -1], [0, 0], [1, 1]];
    for (const [option, button] of cases) {
      await tapButton(page, "Options");
      while ((await page.evaluate(() => Module._quorvelCameraDragButton())) !== option) {
        await tapButton(page, "Camera Drag Button");
      }
      await tapButton(page, "Back");
      await tapButton(page, "Play");
      await tapButton(page, "Simple");
      const [x, y] = await cssPoint(page, (await boxes(page)).find((b) => b.pixel).pixel);
      const eye = (await probe(page)).eye;
      await page.touchscreen.touchStart(x, y);
      for (let step = 1; step <= 6; ++step) {
        await page.touchscreen.touchMove(x + step * 12, y + step * 4);
        await frames(page, 1);
      }
      const during = await probe(page);
      await page.touchscreen.touchEnd();
      const after = await probe(page);
      assert.equal(during.pressedButton, button, `option ${option}: the button held`);
      assert.equal(during.dragging, button !== -1, `option ${option}: dragging`);
      assert.equal(JSON.stringify(after.eye) !== JSON.stringify(eye), button !== -1, `option ${option}: the camera turned`);
      assert.equal(after.gameState, GameState.Ready, `option ${option}: nothing revealed`);
      await tapControl(page, "Back");
    }
    assert.deepEqual(page.problems, []);
  }, { device: pixel5AtRatio1 });
});

test("two fingers pinching zoom in and out in fractions of a notch, within the camera's limits", async () => {
  await withPhone(async (page) => {
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    const { distance, minDistance, maxDistance, framebuffer } = await probe(page);
    const middle = await cssPoint(page, [framebuffer[0] / 2, framebuffer[1] / 2]);
    // 40 CSS pixels of spread are one notch: 20 pixels, half a notch, a twentieth of the range.
    await pinch(page, middle, 100, 120, 2);
    const half = (await probe(page)).distance;
    assert.ok(Math.abs(distance - half - maxDistance / 20) < 1e-3, `half a notch closer: ${distance} to ${half}`);
    await pinch(page, middle, 40, 300);
    const nearer = (await probe(page)).distance;
    assert.ok(nearer < half && nearer >= minDistance, `closer: ${half} to ${nearer}`);
    for (let i = 0; i < 2; ++i) {
      await pinch(page, middle, 40, 340);
    }
    assert.equal((await probe(page)).distance, minDistance, "no closer than the limit");
    for (let i = 0; i < 3; ++i) {
      await pinch(page, middle, 340, 20);
    }
    assert.equal((await probe(page)).distance, maxDistance, "no farther than the limit");
    assert.equal((await boxes(page)).filter((b) => b.revealed || b.marked).length, 0, "a pinch clicks nothing");
    assert.deepEqual(page.problems, []);
  }, { device: pixel5AtRatio1 });
});

test("the page's controls send the game its keys: New game starts afresh, Back returns to the menu", async () => {
  await withPhone(async (page) => {
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    await tap(page, await cssPoint(page, (await boxes(page)).find((b) => b.pixel).pixel));
    assert.equal((await probe(page)).gameState, GameState.Running);
    await tapControl(page, "New game");
    assert.equal((await probe(page)).gameState, GameState.Ready);
    assert.equal((await boxes(page)).filter((b) => b.revealed).length, 0);
    // Spread held: the boxes move apart while the finger is down.
    const before = (await boxes(page)).find((b) => b.pixel).pixel;
    const spread = await page.evaluate(() => {
      const rect = [...document.querySelectorAll("#controls button")].find((b) => b.textContent === "Spread").getBoundingClientRect();
      return [rect.left + rect.width / 2, rect.top + rect.height / 2];
    });
    await hold(page, spread, 600);
    assert.notDeepEqual((await boxes(page)).find((b) => b.pixel).pixel, before, "the boxes spread");
    await tapControl(page, "Back");
    assert.equal((await probe(page)).screen, "main");
    assert.deepEqual(page.problems, []);
  }, { device: pixel5AtRatio1 });
});

test("a tap starts the sound where the browser asks for a gesture first", async () => {
  await withPhone(async (page) => {
    const before = await page.soundStarts();
    await tapButton(page, "Play");
    await frames(page, 3);
    assert.ok((await page.soundStarts()) > before, "the tap on Play started a sound");
    assert.deepEqual(await page.evaluate(() => Object.values(AL.contexts).map((c) => c.audioCtx.state)), ["running"]);
    assert.deepEqual(page.problems, []);
  }, { args: ["--autoplay-policy=user-gesture-required"], device: pixel5AtRatio1 });
});

// The whole block inside the canvas, in framebuffer pixels.
function assertBlockInside(state, where) {
  const [left, top, right, bottom] = state.block;
  const [width, height] = state.framebuffer;
  assert.ok(left >= 0 && top >= 0 && right <= width && bottom <= height,
    `${where}: the block ${state.block.map(Math.round)} in ${width} x ${height}`);
}

async function layoutOf(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const controls = document.getElementById("controls");
    return {
      canvas: box(document.getElementById("canvas")),
      controls: getComputedStyle(controls).display === "none" ? null : box(controls),
      backing: [Module.canvas.width, Module.canvas.height],
    };
  });
}

test("upright the canvas is no taller than wide with the controls below; sideways the controls stand along the short edge; the block shows whole", async () => {
  const upright = { userAgent: pixel5.userAgent, viewport: { width: 360, height: 640, deviceScaleFactor: 3, isMobile: true, hasTouch: true } };
  await withPhone(async (page) => {
    let layout = await layoutOf(page);
    assert.ok(layout.canvas.height <= layout.canvas.width, `canvas ${layout.canvas.width} x ${layout.canvas.height}`);
    assert.ok(layout.controls && layout.controls.top >= layout.canvas.bottom - 0.5, "the controls below the canvas");
    assert.deepEqual(layout.backing, [Math.round(layout.canvas.width * 3), Math.round(layout.canvas.height * 3)]);
    assertBlockInside(await probe(page), "upright menu");
    await page.screenshot({ path: path.join(shots, "phone-upright-menu.png") });

    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    await tap(page, await cssPoint(page, (await boxes(page)).find((b) => b.pixel).pixel));
    const placed = await boxes(page);
    const bomb = placed.find((b) => b.pixel && b.bomb);
    await hold(page, await cssPoint(page, bomb.pixel));
    const safe = placed.find((b) => b.pixel && !b.bomb && !b.revealed);
    if (safe) {
      await tap(page, await cssPoint(page, safe.pixel));
    }
    assert.equal((await boxes(page)).filter((b) => b.marked).length, 1, "a box is marked");
    assert.equal((await probe(page)).gameState, GameState.Running);
    await page.click("#more-button");
    await frames(page, 2);
    await page.screenshot({ path: path.join(shots, "phone-upright-game.png") });

    await page.emulate(pixel5Sideways);
    await frames(page, 6);
    layout = await layoutOf(page);
    assert.ok(layout.controls && layout.controls.left >= layout.canvas.right - 0.5, "the controls beside the canvas");
    assert.ok(layout.controls.height >= layout.controls.width, "along the short edge");
    assert.deepEqual((await probe(page)).framebuffer, layout.backing);
    await page.screenshot({ path: path.join(shots, "phone-sideways-game.png") });
    await tapControl(page, "Back");
    assertBlockInside(await probe(page), "sideways menu");
    await page.screenshot({ path: path.join(shots, "phone-sideways-menu.png") });

    // A desktop window: a fine pointer, no controls, the canvas fills the window.
    await page.emulate({ userAgent: pixel5.userAgent, viewport: { width: 800, height: 600, deviceScaleFactor: 1 } });
    await frames(page, 6);
    layout = await layoutOf(page);
    assert.equal(layout.controls, null, "no controls with a mouse");
    assert.deepEqual([layout.canvas.width, layout.canvas.height], [800, 600]);
    await page.screenshot({ path: path.join(shots, "desktop-window-menu.png") });
    assert.deepEqual(page.problems, []);
  }, { device: upright });
});
