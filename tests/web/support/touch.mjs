// A phone's fingers on the page: taps, holds and drags through puppeteer's touchscreen, two
// fingers through CDP's Input.dispatchTouchEvent (all real touch events of the browser), and
// a record of every mouse-button change GLFW hands the game.
import { KnownDevices } from "puppeteer-core";
import { frames, probe } from "./browser.mjs";
import { cssPoint } from "./player.mjs";

export const pixel5 = KnownDevices["Pixel 5"];

// The Pixel 5's screen at a pixel ratio of 1: the same page and touch for the tests where the
// ratio plays no part, at a seventh of the pixels for the software WebGL to draw.
export const pixel5AtRatio1 = {
  userAgent: pixel5.userAgent,
  viewport: { ...pixel5.viewport, deviceScaleFactor: 1 },
};

// The Pixel 5 held sideways.
export const pixel5Sideways = {
  userAgent: pixel5.userAgent,
  viewport: { ...pixel5.viewport, width: pixel5.viewport.height, height: pixel5.viewport.width, isLandscape: true },
};

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A finger down and up 50 ms apart by the events' own time stamps, however long the browser
// takes to hand the page each of them (a busy test machine can take hundreds of milliseconds
// between the two, which would make a real finger's tap a hold).
export async function tap(page, [x, y]) {
  const session = await page.createCDPSession();
  const start = Date.now() / 1000;
  await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }], timestamp: start });
  await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [], timestamp: start + 0.05 });
  await session.detach();
  await frames(page, 2);
}

export async function tapButton(page, text) {
  const state = await probe(page);
  const found = state.buttons.find((b) => b.text === text);
  if (!found) {
    throw new Error(`no button "${text}" on screen "${state.screen}": ${state.buttons.map((b) => b.text)}`);
  }
  const [left, top, right, bottom] = found.rect;
  await tap(page, await cssPoint(page, [(left + right) / 2, (top + bottom) / 2]));
}

export async function hold(page, [x, y], ms = 800) {
  await page.touchscreen.touchStart(x, y);
  await sleep(ms);
  await page.touchscreen.touchEnd();
  await frames(page, 2);
}

export async function drag(page, [x, y], [dx, dy], steps = 10) {
  await page.touchscreen.touchStart(x, y);
  for (let step = 1; step <= steps; ++step) {
    await page.touchscreen.touchMove(x + (dx * step) / steps, y + (dy * step) / steps);
    await frames(page, 1);
  }
  await page.touchscreen.touchEnd();
  await frames(page, 2);
}

// Two fingers on a horizontal line through centre, from `from` to `to` CSS pixels apart.
export async function pinch(page, [cx, cy], from, to, steps = 10) {
  const session = await page.createCDPSession();
  const points = (gap) => [
    { x: cx - gap / 2, y: cy, id: 1 },
    { x: cx + gap / 2, y: cy, id: 2 },
  ];
  // The first finger lands, then the second: a tap or hold of the first is cancelled.
  await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points(from).slice(0, 1) });
  await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points(from) });
  for (let step = 1; step <= steps; ++step) {
    await session.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: points(from + ((to - from) * step) / steps) });
    await frames(page, 1);
  }
  await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await session.detach();
  await frames(page, 2);
}

// From now on, every press and release GLFW hands the game, with the cursor (framebuffer
// pixels) it had then; read with buttonChanges().
export async function recordButtonChanges(page) {
  await page.evaluate(() => {
    window.buttonChanges = [];
    if (window.buttonChangesRecorded) {
      return;
    }
    window.buttonChangesRecorded = true;
    const changed = GLFW.onMouseButtonChanged;
    GLFW.onMouseButtonChanged = function (event, status) {
      const result = changed.apply(this, arguments);
      if (event.target === Module.canvas) {
        window.buttonChanges.push({ button: GLFW.DOMToGLFWMouseButton(event), status, x: Browser.mouseX, y: Browser.mouseY });
      }
      return result;
    };
  });
}

export async function buttonChanges(page) {
  return page.evaluate(() => window.buttonChanges.splice(0));
}

// A control of the page (its text), tapped.
export async function tapControl(page, text) {
  const [x, y] = await page.evaluate((label) => {
    const button = [...document.querySelectorAll("#controls button")].find((b) => b.textContent === label);
    const rect = button.getBoundingClientRect();
    return [rect.left + rect.width / 2, rect.top + rect.height / 2];
  }, text);
  await tap(page, [x, y]);
}
