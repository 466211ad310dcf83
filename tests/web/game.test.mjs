// The seeded game in the page, played with real mouse and keyboard input in headless
// Chromium: a won game and its record kept across a reload, an option kept, marking, the
// camera drag, resizing, a HiDPI screen, focus loss, a release off the canvas and sounds.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { mkdirSync } from "node:fs";
import {
  serve, launch, openGame, canvasShot, temporaryFolder, frames, probe, storageSettled, storageWrites,
} from "./support/browser.mjs";
import { GameState, boxes, clickBox, clickButton, startSimpleGame, playToTheEnd, cssPoint } from "./support/player.mjs";

const site = process.env.QUORVEL_TEST_SITE_DIR;
const shots = process.env.QUORVEL_SHOTS_DIR;
const seed = 7;

async function withBrowser(body) {
  mkdirSync(shots, { recursive: true });
  const server = await serve(site);
  const profile = await temporaryFolder("quorvel-game-");
  let browser = await launch(profile.folder);
  const restart = async () => {
    await browser.close();
    browser = await launch(profile.folder);
    return browser;
  };
  try {
    await body({ url: `${server.url}?seed=${seed}`, browser: () => browser, restart });
  } finally {
    await browser.close();
    await server.close();
    await profile.remove();
  }
}

test("a Simple game won with the mouse shows New Record, and the record outlives a reload and a restart", async () => {
  await withBrowser(async ({ url, browser, restart }) => {
    const page = await openGame(browser(), url);
    await startSimpleGame(page);
    const before = await storageWrites(page);
    const end = await playToTheEnd(page);
    assert.equal(end.won, true, "the game was won");
    assert.equal(end.newRecord, true);
    assert.equal(end.screen, "play");
    assert.ok(end.bestSimple > 0);
    await canvasShot(page, path.join(shots, "browser-won-game.png"));
    await storageSettled(page, before + 1);
    assert.deepEqual(page.problems, []);

    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.Module && window.Module.started);
    assert.equal((await probe(page)).bestSimple, end.bestSimple, "the record after a reload");

    const again = await openGame(await restart(), url);
    assert.equal((await probe(again)).bestSimple, end.bestSimple, "the record after a browser restart");
  });
});

test("an option stepped on the options screen is kept across a reload", async () => {
  await withBrowser(async ({ url, browser }) => {
    const page = await openGame(browser(), url);
    // Up with nothing selected selects Options in the page (there is no Exit below it).
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Enter");
    assert.equal((await probe(page)).screen, "options");
    const before = await storageWrites(page);
    await clickButton(page, "Sound Volume");
    const stepped = (await probe(page)).soundVolume;
    assert.notEqual(stepped, 100);
    await storageSettled(page, before + 1);
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.Module && window.Module.started);
    assert.equal((await probe(page)).soundVolume, stepped);
    assert.deepEqual(page.problems, []);
  });
});

test("a right click marks the box under it and opens no menu; a drag turns the camera and reveals nothing; the wheel zooms", async () => {
  await withBrowser(async ({ url, browser }) => {
    const page = await openGame(browser(), url);
    await page.evaluate(() => {
      window.menusOpened = 0;
      window.addEventListener("contextmenu", (event) => {
        if (!event.defaultPrevented) {
          window.menusOpened++;
        }
      });
    });
    await startSimpleGame(page);
    // Marks count once the first reveal has started the game.
    await clickBox(page, (await boxes(page)).find((b) => b.pixel).pixel, "left");
    const running = await boxes(page);
    const target = running.findIndex((b) => b.pixel);
    const pixel = running[target].pixel;
    await clickBox(page, pixel, "right");
    assert.equal((await boxes(page))[target].marked, true, "the box is marked");
    assert.equal(await page.evaluate(() => window.menusOpened), 0, "no context menu");

    const eye = (await probe(page)).eye;
    const [x, y] = await cssPoint(page, pixel);
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let step = 1; step <= 10; ++step) {
      await page.mouse.move(x + step * 12, y + step * 4);
      await frames(page, 1);
    }
    await page.mouse.up();
    const after = await probe(page);
    assert.notDeepEqual(after.eye, eye, "the camera turned");
    assert.equal(after.gameState, GameState.Running);
    // A wheel notch down (100 pixels of page scrolling) takes the camera farther (the boxes
    // stand spread out, so nearer is already as near as it goes).
    await page.mouse.wheel({ deltaY: 100 });
    const zoomed = (await probe(page)).eye;
    assert.ok(Math.hypot(...zoomed) > Math.hypot(...after.eye) + 0.5, `eye ${after.eye} to ${zoomed}`);
    assert.equal((await boxes(page)).filter((b) => b.revealed).length, running.filter((b) => b.revealed).length,
      "nothing was revealed");
    assert.deepEqual(page.problems, []);
  });
});

test("the canvas follows the window: resized, the screen is laid out again", async () => {
  await withBrowser(async ({ url, browser }) => {
    const page = await openGame(browser(), url, { width: 640, height: 640, deviceScaleFactor: 1 });
    await page.setViewport({ width: 900, height: 600, deviceScaleFactor: 1 });
    await frames(page, 4);
    const state = await probe(page);
    assert.deepEqual(state.framebuffer, [900, 600]);
    assert.deepEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height]), [900, 600]);
    const play = state.buttons.find((b) => b.text === "Play");
    assert.ok(Math.abs((play.rect[0] + play.rect[2]) / 2 - 450) < 1, "Play is centred in the new width");
    await clickButton(page, "Options");
    assert.equal((await probe(page)).screen, "options");
    await canvasShot(page, path.join(shots, "browser-resized-options.png"));
    assert.deepEqual(page.problems, []);
  });
});

test("on a HiDPI screen the backing store has twice the CSS size and a click hits the box under it", async () => {
  await withBrowser(async ({ url, browser }) => {
    const page = await openGame(browser(), url, { width: 640, height: 640, deviceScaleFactor: 2 });
    const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height, Module.canvas.clientWidth]);
    assert.deepEqual(size, [1280, 1280, 640]);
    assert.deepEqual((await probe(page)).framebuffer, [1280, 1280]);
    await startSimpleGame(page);
    await clickBox(page, (await boxes(page)).find((b) => b.pixel).pixel, "left");
    const all = await boxes(page);
    const target = all.findIndex((b) => b.pixel);
    await clickBox(page, all[target].pixel, "right");
    const after = await boxes(page);
    assert.equal(after[target].marked, true, "the box under the click is marked");
    assert.equal(after.filter((b) => b.marked).length, 1);
    await canvasShot(page, path.join(shots, "browser-hidpi-game.png"));
    assert.deepEqual(page.problems, []);
  });
});

test("losing focus lets go of held keys and buttons; a release off the canvas ends a press", async () => {
  await withBrowser(async ({ url, browser }) => {
    const page = await openGame(browser(), url);
    await startSimpleGame(page);
    // W held pitches the camera; the page losing focus lets it go.
    await page.keyboard.down("w");
    await frames(page, 5);
    await page.evaluate(() => window.dispatchEvent(new FocusEvent("blur")));
    const still = (await probe(page)).eye;
    await frames(page, 10);
    assert.deepEqual((await probe(page)).eye, still, "the camera stopped when the focus went");
    await page.keyboard.up("w");

    // A left press held over the board, then the focus goes: the press ends.
    await page.mouse.move(100, 100);
    await page.mouse.down();
    await frames(page, 2);
    assert.equal((await probe(page)).pressedButton, 0);
    await page.evaluate(() => window.dispatchEvent(new FocusEvent("blur")));
    assert.equal((await probe(page)).pressedButton, -1, "the focus loss released the button");
    await page.mouse.up();

    // A press whose release happens over another element of the page.
    await page.mouse.move(100, 100);
    await page.mouse.down({ button: "right" });
    await frames(page, 2);
    assert.equal((await probe(page)).pressedButton, 1);
    await page.evaluate(() => document.body.dispatchEvent(
      new MouseEvent("mouseup", { bubbles: true, button: 2, clientX: 5, clientY: 5 })));
    assert.equal((await probe(page)).pressedButton, -1, "the release off the canvas ended the press");
    assert.deepEqual(page.problems, []);
  });
});

test("clicks start sounds through WebAudio", async () => {
  await withBrowser(async ({ url, browser }) => {
    const page = await openGame(browser(), url);
    const before = await page.soundStarts();
    await clickButton(page, "Play");
    const afterPlay = await page.soundStarts();
    assert.ok(afterPlay > before, "the click on Play started a sound");
    await clickButton(page, "Simple");
    const all = await boxes(page);
    await clickBox(page, all.find((b) => b.pixel).pixel, "left");
    assert.ok((await page.soundStarts()) > afterPlay, "the reveal started a sound");
    assert.deepEqual(page.problems, []);
  });
});
