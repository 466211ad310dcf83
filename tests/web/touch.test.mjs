// The seeded game on an emulated phone (Pixel 5: 393 x 851 CSS pixels at a pixel ratio of
// 2.75, touch; at a ratio of 1 where the ratio plays no part), played with real touch events: a tap is one click at the finger, a hold
// marks, a drag turns the camera, a pinch zooms, the page's controls send the game's keys,
// the audio starts on a tap, and upright and sideways the game gets a canvas that shows the
// whole block.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { mkdirSync } from "node:fs";
import { withBrowser, sharedBrowser, openGame, frames, probe } from "./support/browser.mjs";
import { GameState, boxes, cssPoint } from "./support/player.mjs";
import {
  pixel5, pixel5AtRatio1, pixel5Sideways, tap, tapButton, hold, drag, pinch, recordButtonChanges, buttonChanges, tapControl, sleep,
} from "./support/touch.mjs";

const site = process.env.QUORVEL_TEST_SITE_DIR;
const shots = process.env.QUORVEL_SHOTS_DIR;
const seed = 7;

// One browser serves the tests that need no flags of their own, each in a fresh context of
// its own (its own storage), which saves a launch per test.
const freshContext = sharedBrowser("quorvel-touch-");

async function withPhone(body, { args = [], device = pixel5 } = {}) {
  mkdirSync(shots, { recursive: true });
  if (args.length > 0) {
    await withBrowser("quorvel-touch-", async ({ url, browser }) => body(await openGame(browser, url, undefined, device)),
      { seed, args });
    return;
  }
  const { context, origin } = await freshContext();
  try {
    await body(await openGame(context, `${origin}?seed=${seed}`, undefined, device));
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

// ---- Faults of the fingers ----

async function touches(page) {
  const session = await page.createCDPSession();
  const send = (type, touchPoints = []) => session.send("Input.dispatchTouchEvent", { type, touchPoints });
  return { send, detach: () => session.detach() };
}

// Every mouse event the page hands the canvas, and every key a control sends, from now on.
async function recordGameInput(page) {
  await page.evaluate(() => {
    window.gameInput = [];
    for (const type of ["mousemove", "mousedown", "mouseup"]) {
      Module.canvas.addEventListener(type, (event) => window.gameInput.push(`${type} ${event.button}`), true);
    }
    const sendKey = Module.sendKey;
    Module.sendKey = (key, pressed) => {
      window.gameInput.push(`key ${key} ${pressed}`);
      sendKey(key, pressed);
    };
  });
}

test("three fingers down and one lifted: the zoom goes on from the pair's own spread, whichever finger lifts", async () => {
  await withPhone(async (page) => {
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    const { framebuffer, maxDistance } = await probe(page);
    const [cx, cy] = await cssPoint(page, [framebuffer[0] / 2, framebuffer[1] / 2]);
    // One CSS pixel of spread is a fortieth of a notch: a tenth of maxDistance per notch.
    const onePixel = maxDistance / 10 / 40;
    for (const lifted of [1, 2, 3]) {
      const start = (await probe(page)).distance;
      const fingers = touches(page);
      const { send, detach } = await fingers;
      const at = { 1: [cx - 50, cy], 2: [cx + 50, cy], 3: [cx, cy + 150] };
      const point = (id, dx = 0) => ({ x: at[id][0] + dx, y: at[id][1], id });
      await send("touchStart", [point(1)]);
      await send("touchStart", [point(1), point(2)]);
      await send("touchStart", [point(1), point(2), point(3)]);
      await send("touchEnd", [point(lifted)]);
      const rest = [1, 2, 3].filter((id) => id !== lifted);
      await send("touchMove", rest.map((id, i) => point(id, i === 0 ? -1 : 0)));
      await send("touchEnd", rest.map((id) => point(id)));
      await detach();
      const distance = (await probe(page)).distance;
      assert.ok(Math.abs(distance - start) <= onePixel * 2,
        `finger ${lifted} lifted: the zoom moved ${(Math.abs(distance - start) / onePixel).toFixed(1)} pixels' worth for a 1-pixel move`);
    }
    assert.equal((await boxes(page)).filter((b) => b.revealed || b.marked).length, 0, "nothing clicked");
    assert.deepEqual(page.problems, []);
  }, { device: pixel5AtRatio1 });
});

test("a touchcancel, of a tap on its way or of a drag, prints nothing and clicks nothing; the drag is let go", async () => {
  await withPhone(async (page) => {
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    const [x, y] = await cssPoint(page, (await boxes(page)).find((b) => b.pixel).pixel);
    await recordButtonChanges(page);
    const { send, detach } = await touches(page);
    await send("touchStart", [{ x, y, id: 1 }]);
    await send("touchCancel");
    await frames(page, 3);
    assert.deepEqual(await buttonChanges(page), [], "a cancelled tap clicks nothing");
    await send("touchStart", [{ x, y, id: 2 }]);
    for (let step = 1; step <= 5; ++step) {
      await send("touchMove", [{ x: x + step * 15, y, id: 2 }]);
      await frames(page, 1);
    }
    assert.equal((await probe(page)).dragging, true, "dragging");
    await send("touchCancel");
    await detach();
    const after = await probe(page);
    assert.equal(after.pressedButton, -1, "the drag let go");
    assert.equal(after.gameState, GameState.Ready, "nothing revealed");
    assert.deepEqual(page.problems, [], "no console message");
    assert.deepEqual(page.warnings, []);
  }, { device: pixel5AtRatio1 });
});

test("a held control lets go, and looks let go, when the page is hidden", async () => {
  await withPhone(async (page) => {
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    const spread = await page.evaluate(() => {
      const rect = [...document.querySelectorAll("#controls button")].find((b) => b.textContent === "Spread").getBoundingClientRect();
      return [rect.left + rect.width / 2, rect.top + rect.height / 2];
    });
    const look = () => page.evaluate(() => {
      const button = [...document.querySelectorAll("#controls button")].find((b) => b.textContent === "Spread");
      return [button.classList.contains("held"), button.getAttribute("aria-pressed")];
    });
    await page.touchscreen.touchStart(...spread);
    await sleep(300);
    assert.equal((await look())[0], true, "held");
    const other = await page.browserContext().newPage();
    await other.bringToFront();
    assert.equal(await page.evaluate(() => document.visibilityState), "hidden");
    await page.bringToFront();
    await frames(page, 3);
    assert.equal((await look())[0], false, "let go on hiding");
    assert.equal((await look())[1], "false", "and says so");
    // The finger is still down: the boxes stand still.
    const before = (await boxes(page)).find((b) => b.pixel).pixel;
    await sleep(400);
    assert.deepEqual((await boxes(page)).find((b) => b.pixel).pixel, before, "the spreading stopped");
    await page.touchscreen.touchEnd();
    await other.close();
    assert.deepEqual(page.problems, []);
  }, { device: pixel5AtRatio1 });
});

test("a touch 3 pixels below the canvas, or beside a control, sends the game nothing", async () => {
  await withPhone(async (page) => {
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    const { canvas, gap } = await page.evaluate(() => {
      const rect = Module.canvas.getBoundingClientRect();
      const back = [...document.querySelectorAll("#controls button")].find((b) => b.textContent === "Back").getBoundingClientRect();
      return { canvas: [rect.left, rect.right, rect.bottom], gap: [back.right + 2, back.top + back.height / 2] };
    });
    await recordGameInput(page);
    for (const point of [[canvas[0] + 100, canvas[2] + 3], [(canvas[0] + canvas[1]) / 2, canvas[2] + 3], gap]) {
      await tap(page, point);
      await hold(page, point, 700);
    }
    assert.deepEqual(await page.evaluate(() => window.gameInput), [], "no event reached the game");
    assert.equal((await probe(page)).gameState, GameState.Ready);
    assert.deepEqual(page.problems, []);
  }, { device: pixel5AtRatio1 });
});

test("a touch whose end never came leaves no button held, and the next tap is a tap", async () => {
  await withPhone(async (page) => {
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    const all = await boxes(page);
    const [x, y] = await cssPoint(page, all.find((b) => b.pixel).pixel);
    // A finger lands and drags, and its end is lost (as on a rotation mid-drag).
    await page.evaluate(([x, y]) => {
      const send = (type, touchX) => {
        const touch = new Touch({ identifier: 77, target: Module.canvas, clientX: touchX, clientY: y });
        Module.canvas.dispatchEvent(new TouchEvent(type, {
          touches: [touch], targetTouches: [touch], changedTouches: [touch], bubbles: true, cancelable: true,
        }));
      };
      send("touchstart", x);
      for (let step = 1; step <= 5; ++step) {
        send("touchmove", x + step * 15);
      }
    }, [x, y]);
    assert.equal((await probe(page)).pressedButton, 0, "the lost finger dragged");
    // The drag turned the camera: the box to tap is where it shows now.
    const target = await cssPoint(page, (await boxes(page)).find((b) => b.pixel).pixel);
    await recordButtonChanges(page);
    await tap(page, target);
    const changes = (await buttonChanges(page)).map((c) => [c.button, c.status]);
    assert.deepEqual(changes, [[0, 0], [0, 1], [0, 0]], "the lost drag let go, then one left click");
    assert.equal((await probe(page)).pressedButton, -1);
    assert.equal((await probe(page)).gameState, GameState.Running, "the tap revealed");
    assert.deepEqual(page.problems, []);
  }, { device: pixel5AtRatio1 });
});
