// Opening around a number in the page: the middle button with a mouse, and on an emulated
// phone a tap on a number whose bombs are all marked (its label hidden, as by default, or
// shown), with "Tap marks" off and on; the page's choice kept across a reload, never in
// data.bin.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { mkdirSync } from "node:fs";
import { sharedBrowser, openGame, frames, probe } from "./support/browser.mjs";
import { GameState, boxes, clickBox, clickButton, cssPoint } from "./support/player.mjs";
import {
  pixel5, pixel5AtRatio1, tap, tapButton, hold, recordButtonChanges, buttonChanges, tapControl,
} from "./support/touch.mjs";
import { openableNumber, markBombsOf } from "./support/around.mjs";

const site = process.env.QUORVEL_TEST_SITE_DIR;
const shots = process.env.QUORVEL_SHOTS_DIR;
const seed = 7;

const freshContext = sharedBrowser("quorvel-around-");

// A fresh browser context (its own storage) of one shared browser; body gets the page and a
// way to open the game again in the same context.
async function withGame(body, { device = null } = {}) {
  mkdirSync(shots, { recursive: true });
  const { context, origin } = await freshContext();
  const url = `${origin}?seed=${seed}`;
  try {
    await body(await openGame(context, url, undefined, device), () => openGame(context, url, undefined, device));
  } finally {
    await context.close();
  }
}

const opened = (all, number) => number.closed.filter((j) => all[j].revealed);

// A mark by holding the finger (the page's default) or by a tap with "Tap marks" on.
const holdMark = (page, point) => hold(page, point);
const tapMark = (page, point) => tap(page, point);

async function pressedLabel(page, text) {
  return page.evaluate((label) => {
    const button = [...document.querySelectorAll("#controls button")].find((b) => b.textContent === label);
    return button.getAttribute("aria-pressed");
  }, text);
}

test("the middle button over a number whose bombs are marked opens its other neighbours; with a mark missing it does nothing; the browser's own middle-button action is stopped", async () => {
  await withGame(async (page) => {
    const prevented = await page.evaluate(() => ["mousedown", "mouseup", "auxclick"].map((type) => {
      const event = new MouseEvent(type, { bubbles: true, cancelable: true, button: 1, buttons: type === "mousedown" ? 4 : 0 });
      Module.canvas.dispatchEvent(event);
      return event.defaultPrevented;
    }));
    assert.deepEqual(prevented, [true, true, true], "no autoscroll, no paste (mousedown, mouseup, auxclick)");
    await clickButton(page, "Play");
    await clickButton(page, "Simple");
    await clickBox(page, (await boxes(page)).find((b) => b.pixel).pixel);
    let all = await boxes(page);
    const number = openableNumber(all);
    assert.ok(number, "a number to open around");
    // No marks yet: nothing opens, nothing is lost.
    await clickBox(page, all[number.index].numberPixel, "middle");
    all = await boxes(page);
    assert.deepEqual(opened(all, number), [], "nothing opens with too few marks");
    assert.equal((await probe(page)).gameState, GameState.Running);

    all = await markBombsOf(page, number, (p, [x, y]) => p.mouse.click(x, y, { button: "right", delay: 40 }).then(() => frames(p, 2)));
    await clickBox(page, all[number.index].numberPixel, "middle");
    all = await boxes(page);
    assert.deepEqual(opened(all, number), number.closed, `the neighbours of ${number.index} opened`);
    assert.notEqual((await probe(page)).gameState, GameState.Ready);
    assert.deepEqual(page.problems, []);
  });
});

test("on a phone a tap on a number whose bombs are marked opens around it, its label hidden or shown; every other tap stays a left click", async () => {
  await withGame(async (page) => {
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    await tap(page, await cssPoint(page, (await boxes(page)).find((b) => b.pixel).pixel));
    const used = [];
    for (const shown of [false, true]) {
      if (shown) {
        await tapControl(page, "Saturated numbers");
      }
      assert.equal((await probe(page)).hideSaturated, !shown, shown ? "saturated numbers shown" : "hidden");
      let all = await boxes(page);
      const number = openableNumber(all, used);
      assert.ok(number, `a number to open around (${shown ? "shown" : "hidden"})`);
      used.push(number.index);
      all = await markBombsOf(page, number, holdMark);
      await recordButtonChanges(page);
      await tap(page, await cssPoint(page, all[number.index].numberPixel));
      const changes = (await buttonChanges(page)).map((c) => [c.button, c.status]);
      // GLFW numbers the buttons left 0, right 1, middle 2.
      assert.deepEqual(changes, [[2, 1], [2, 0]], "one middle click");
      all = await boxes(page);
      assert.deepEqual(opened(all, number), number.closed, `the neighbours of ${number.index} opened`);
      // A tap on a closed box is a left click, as ever.
      const box = all.findIndex((b) => b.pixel && !b.revealed && !b.marked && !b.bomb);
      if (box >= 0) {
        await recordButtonChanges(page);
        await tap(page, await cssPoint(page, all[box].pixel));
        assert.deepEqual((await buttonChanges(page)).map((c) => [c.button, c.status]), [[0, 1], [0, 0]], "a left click");
        assert.equal((await boxes(page))[box].revealed, true);
      }
    }
    await page.screenshot({ path: path.join(shots, "phone-opened-around.png") });
    assert.deepEqual(page.problems, []);
  }, { device: pixel5AtRatio1 });
});

test("with Tap marks on a tap marks, a hold reveals, a tap on a marked-out number still opens around it, and the choice outlives a reload", async () => {
  await withGame(async (page, reopen) => {
    assert.equal(await pressedLabel(page, "Tap marks"), "false", "off at first");
    await tapControl(page, "Tap marks");
    assert.equal(await pressedLabel(page, "Tap marks"), "true");
    await tapButton(page, "Play");
    await tapButton(page, "Simple");
    // The first box is revealed by a hold (a tap would too: nothing can be marked yet).
    const first = (await boxes(page)).findIndex((b) => b.pixel);
    await hold(page, await cssPoint(page, (await boxes(page))[first].pixel));
    let all = await boxes(page);
    assert.equal(all[first].revealed, true, "a hold reveals");
    assert.equal((await probe(page)).gameState, GameState.Running);
    const number = openableNumber(all);
    assert.ok(number, "a number to open around");
    // Marked by taps.
    all = await markBombsOf(page, number, tapMark);
    assert.equal(all.filter((b) => b.marked).length, number.bombs.length, "each tap marked one box");
    await page.screenshot({ path: path.join(shots, "phone-tap-marks-on.png") });
    await recordButtonChanges(page);
    await tap(page, await cssPoint(page, all[number.index].numberPixel));
    assert.deepEqual((await buttonChanges(page)).map((c) => [c.button, c.status]), [[2, 1], [2, 0]], "one middle click");
    all = await boxes(page);
    assert.deepEqual(opened(all, number), number.closed, "the neighbours opened");
    // A tap on a mark takes it away again.
    const bomb = all[number.bombs[0]];
    if (bomb.pixel) {
      await tap(page, await cssPoint(page, bomb.pixel));
      assert.equal((await boxes(page))[number.bombs[0]].marked, false, "a tap unmarks");
    }
    // The page's choice is no save of the game's: data.bin is untouched (none yet here).
    const stored = await page.evaluate(() => {
      const file = FS.analyzePath(Module.storage.dataPath());
      return [localStorage.getItem("quorvel.tapMarks"), file.exists ? file.object.usedBytes : null];
    });
    assert.equal(stored[0], "on", "kept in the page's storage");
    assert.ok(stored[1] === null || stored[1] === 53, `data.bin untouched: ${stored[1]}`);
    assert.deepEqual(page.problems, []);
    await page.close();

    const again = await reopen();
    assert.equal(await pressedLabel(again, "Tap marks"), "true", "still on after a reload");
    await tapButton(again, "Play");
    await tapButton(again, "Simple");
    // Before the first reveal nothing can be marked: that tap reveals.
    await tap(again, await cssPoint(again, (await boxes(again)).find((b) => b.pixel).pixel));
    assert.equal((await probe(again)).gameState, GameState.Running, "the first tap revealed");
    const before = await boxes(again);
    const target = before.findIndex((b) => b.pixel && !b.revealed && !b.marked);
    await tap(again, await cssPoint(again, before[target].pixel));
    const after = await boxes(again);
    assert.equal(after[target].marked, true, "a tap marks after the reload");
    assert.equal(after.filter((b) => b.revealed).length, before.filter((b) => b.revealed).length, "and reveals nothing");
    assert.deepEqual(again.problems, []);
  }, { device: pixel5AtRatio1 });
});
