// A lost picture: the browser takes the game's WebGL context away mid-game (as phones do in
// the background or short of memory) and gives it back. The game goes on where it was: the
// same screen, board, marks and camera, a clock that kept running, the same picture in the
// compositor's copy of the canvas, and the next click or tap reveals exactly the box under it;
// meanwhile the page says so in its own line and asks nothing. Only a context that does not
// come back within 5 seconds gives Reload, with a message that claims a kept save only when
// every save reached the browser's storage.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { withBrowser as withTestBrowser, openGame as openTestGame, frames, probe, storageSettled, storageWrites, canvasShot } from "./support/browser.mjs";
import { GameState, boxes, clickBox, clickButton, cssPoint, startSimpleGame } from "./support/player.mjs";
import { pixel5AtRatio1, tap, hold, sleep } from "./support/touch.mjs";
import { differingPixels, maskedCopies } from "./support/images.mjs";

const site = process.env.QUORVEL_TEST_SITE_DIR;
const shots = process.env.QUORVEL_SHOTS_DIR ?? path.join(process.cwd(), "shots");

const withBrowser = (body) => withTestBrowser("quorvel-picture-", body);

// IndexedDB refusing every write as a full quota does: the copy's transaction aborts. Reads
// still answer. window.refuseWrites = false lets writes through again.
function refuseWrites() {
  window.refuseWrites = true;
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    const request = put.apply(this, args);
    if (window.refuseWrites) {
      this.transaction.abort();
    }
    return request;
  };
}

// The game opened with storage refusing writes or not, and every text the page's message
// ever shows recorded in window.messagesShown.
async function openGame(browser, url, { quota = false, device = null } = {}) {
  const recordMessages = () => {
    window.messagesShown = [];
    document.addEventListener("DOMContentLoaded", () => {
      const message = document.getElementById("message");
      const look = () => {
        if (!message.hidden) {
          window.messagesShown.push(document.getElementById("message-text").textContent);
        }
      };
      new MutationObserver(look).observe(message, { attributes: true, childList: true, subtree: true, characterData: true });
    });
  };
  return openTestGame(browser, url, { width: 640, height: 640, deviceScaleFactor: 1 }, device,
                      quota ? [refuseWrites, recordMessages] : [recordMessages]);
}

async function lineShown(page, id) {
  return page.evaluate((name) => {
    const line = document.getElementById(name);
    return !!line && !line.hidden;
  }, id);
}

// Two steps of Sound Volume on the options screen (reached with the keyboard: Up selects
// Options on the main menu), then back to the main menu. Returns the volume stepped to.
async function stepVolumeTwice(page) {
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("Enter");
  assert.equal((await probe(page)).screen, "options");
  const writes = await storageWrites(page);
  await clickButton(page, "Sound Volume");
  await clickButton(page, "Sound Volume");
  await page.waitForFunction((w) => Module.storage.writes >= w + 2 && !Module.storage.running, { polling: 50 }, writes);
  const volume = (await probe(page)).soundVolume;
  await page.keyboard.press("Escape");
  assert.equal((await probe(page)).screen, "main");
  return volume;
}

// A left click or a tap (reveal), a right click or a held finger (mark), at a framebuffer pixel.
async function press(page, input, pixel, action) {
  if (input === "mouse") {
    await clickBox(page, pixel, action === "reveal" ? "left" : "right");
  } else if (action === "reveal") {
    await tap(page, await cssPoint(page, pixel));
  } else {
    await hold(page, await cssPoint(page, pixel));
  }
}

// The face neighbours of box i on the Simple board (4 x 4 x 4, index x + 4 (y + 4 z)).
function neighbours(i) {
  const [x, y, z] = [i % 4, Math.floor(i / 4) % 4, Math.floor(i / 16)];
  const around = [];
  for (const [dx, dy, dz] of [[1, 0, 0], [-1, 0, 0], [0, 1, 0], [0, -1, 0], [0, 0, 1], [0, 0, -1]]) {
    const [a, b, c] = [x + dx, y + dy, z + dz];
    if (a >= 0 && a < 4 && b >= 0 && b < 4 && c >= 0 && c < 4) {
      around.push(a + 4 * (b + 4 * c));
    }
  }
  return around;
}

// A Simple game under way: the boxes spread, one reveal (the clock runs), two bombs marked.
async function gameUnderWay(page, input) {
  await startSimpleGame(page);
  await press(page, input, (await boxes(page)).find((b) => b.pixel).pixel, "reveal");
  assert.equal((await probe(page)).gameState, GameState.Running);
  for (let marks = 0; marks < 2; ++marks) {
    const bomb = (await boxes(page)).find((b) => b.pixel && b.bomb && !b.marked);
    await press(page, input, bomb.pixel, "mark");
  }
  const all = await boxes(page);
  assert.equal(all.filter((b) => b.marked).length, 2);
}

const boxStates = (all) => all.map((b) => `${b.revealed ? "R" : "-"}${b.marked ? "M" : "-"}`).join("");

async function loseContext(page) {
  await page.evaluate(() => {
    window.loseContext = Module.ctx.getExtension("WEBGL_lose_context");
    window.loseContext.loseContext();
  });
}

// The clock's label at the top left of the in-game screen, which moves on between the shots
// (its text scales with the canvas).
const clockMask = ([width, height]) => `rectangle 0,0 ${Math.round(width * 0.4)},${Math.round(height * 0.07)}`;

const restoreCases = [
  { name: "with the mouse", input: "mouse", quota: false, device: null },
  { name: "with a finger on a phone", input: "touch", quota: false, device: pixel5AtRatio1 },
  { name: "with storage refusing writes (quota), where the message never claims a save", input: "mouse", quota: true, device: null },
];

for (const { name, input, quota, device } of restoreCases) {
  test(`a context lost mid-game and restored, ${name}: the same board, marks, screen and camera, a clock that went on, the same picture, and the next ${input === "mouse" ? "click" : "tap"} reveals the box under it`, async () => {
    await withBrowser(async ({ url, browser }) => {
      const page = await openGame(browser, url, { quota, device });
      if (quota) {
        await stepVolumeTwice(page);
        assert.equal(await lineShown(page, "storage-line"), true, "the page says the browser keeps nothing now");
      }
      await gameUnderWay(page, input);
      const before = await probe(page);
      const boxesBefore = await boxes(page);
      mkdirSync(shots, { recursive: true });
      const tag = `picture-${input}${quota ? "-quota" : ""}`;
      const beforeShot = path.join(shots, `${tag}-before.png`);
      await canvasShot(page, beforeShot);

      const lostAt = Date.now();
      await loseContext(page);
      await page.waitForFunction(() => document.getElementById("picture-line")?.hidden === false, { timeout: 5000 })
        .catch(async () => assert.fail(`no line of its own while the picture is gone; the page's messages: ${
          JSON.stringify(await page.evaluate(() => window.messagesShown))}`));
      await sleep(1500);
      const lost = await probe(page);
      assert.ok(lost.elapsed > before.elapsed + 1, `the clock runs while the picture is gone (${before.elapsed} → ${lost.elapsed})`);
      const lostShot = path.join(shots, `${tag}-lost.png`);
      await canvasShot(page, lostShot);

      await page.evaluate(() => window.loseContext.restoreContext());
      await page.waitForFunction(() => document.getElementById("picture-line").hidden, { timeout: 5000 });
      await frames(page, 4);
      const lostFor = (Date.now() - lostAt) / 1000;
      const after = await probe(page);
      const boxesAfter = await boxes(page);
      const afterShot = path.join(shots, `${tag}-after.png`);
      await canvasShot(page, afterShot);

      assert.deepEqual(await page.evaluate(() => window.messagesShown), [], "nothing is asked of the player");
      assert.equal(after.screen, "play");
      assert.equal(after.gameState, GameState.Running);
      assert.deepEqual([after.eye, after.up, after.distance], [before.eye, before.up, before.distance], "the camera");
      assert.equal(boxStates(boxesAfter), boxStates(boxesBefore), "the board and its marks");
      assert.deepEqual(boxesAfter.map((b) => b.bomb), boxesBefore.map((b) => b.bomb), "the bombs");
      assert.ok(after.elapsed >= before.elapsed + lostFor - 0.5, `the clock went on (${before.elapsed} → ${after.elapsed} over ${lostFor} s)`);
      const masked = maskedCopies([beforeShot, afterShot, lostShot], clockMask(after.framebuffer));
      assert.equal(differingPixels(masked[0], masked[1], "0"), 0, `the same picture (${beforeShot}, ${afterShot})`);
      assert.ok(differingPixels(masked[1], masked[2], "1%") > 10000, "the shot while the picture was gone shows no board");

      // The next reveal: a safe box with a bomb beside it, so that it alone opens.
      const target = boxesAfter.findIndex((b, i) => b.pixel && !b.revealed && !b.marked && !b.bomb &&
        neighbours(i).some((n) => boxesAfter[n].bomb));
      assert.ok(target >= 0, "a box to reveal");
      await press(page, input, boxesAfter[target].pixel, "reveal");
      const next = await boxes(page);
      const opened = next.map((b, i) => (b.revealed && !boxesAfter[i].revealed ? i : -1)).filter((i) => i >= 0);
      assert.deepEqual(opened, [target], "exactly the box under the pointer");
      assert.equal((await probe(page)).gameState, GameState.Running);
      if (quota) {
        assert.equal(await lineShown(page, "storage-line"), true);
      }
      assert.deepEqual(await page.evaluate(() => window.messagesShown), []);
      assert.deepEqual(page.problems, []);
    });
  });
}

const failedCases = [
  { name: "every save stored", quota: false },
  { name: "storage refusing writes (quota)", quota: true },
];

for (const { name, quota } of failedCases) {
  test(`a context that does not come back within 5 s, ${name}: Reload, with a message that tells what a reload keeps`, async () => {
    await withBrowser(async ({ url, browser }) => {
      const page = await openGame(browser, url, { quota });
      let volume;
      if (quota) {
        volume = await stepVolumeTwice(page);
      } else {
        const writes = await storageWrites(page);
        volume = await stepVolumeTwice(page);
        await storageSettled(page, writes + 2);
      }
      await startSimpleGame(page);
      await clickBox(page, (await boxes(page)).find((b) => b.pixel).pixel);
      assert.equal((await probe(page)).gameState, GameState.Running);

      const lostAt = Date.now();
      await loseContext(page);
      await sleep(3000);
      assert.deepEqual(await page.evaluate(() => window.messagesShown), [], "no Reload before 5 s");
      assert.equal(await lineShown(page, "picture-line"), true);
      await page.waitForSelector("#message:not([hidden])", { timeout: 10000 });
      const waited = (Date.now() - lostAt) / 1000;
      assert.ok(waited >= 4.9, `Reload offered after ${waited} s`);
      const [text, button] = await page.evaluate(() => [document.getElementById("message-text").textContent,
        document.getElementById("message-button").textContent]);
      assert.equal(button, "Reload");
      assert.equal(await lineShown(page, "picture-line"), false, "the message takes the line's place");
      mkdirSync(shots, { recursive: true });
      await page.screenshot({ path: path.join(shots, `picture-reload${quota ? "-quota" : ""}.png`) });
      if (quota) {
        assert.doesNotMatch(text, /are kept/, text);
        assert.match(text, /not kept your latest option changes/, text);
        assert.match(text, /tries once more/, text);
      } else {
        assert.match(text, /your options and records are kept/, text);
      }
      assert.match(text, /the game under way/, text);
      for (const shown of await page.evaluate(() => window.messagesShown)) {
        if (quota) {
          assert.doesNotMatch(shown, /are kept/, shown);
        }
      }

      // Reload's one more copy: with the storage taking writes again, it lands before the
      // reload, so the stepped volume is there afterwards.
      await page.evaluate(() => {
        window.refuseWrites = false;
      });
      await Promise.all([page.waitForNavigation({ waitUntil: "load", timeout: 30000 }), page.click("#message-button")]);
      await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 30000 });
      assert.equal((await probe(page)).soundVolume, volume);
      assert.deepEqual(page.problems, []);
    });
  });
}

// The page said hidden and seen again as the browser says it (visibilityState and its event).
async function setSeen(page, seen) {
  await page.evaluate((visible) => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (visible ? "visible" : "hidden") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, seen);
}

test("a context lost while the page is hidden: the 5 s wait for it counts only once the page is seen again", async () => {
  await withBrowser(async ({ url, browser }) => {
    const page = await openGame(browser, url);
    await setSeen(page, false);
    await loseContext(page);
    await sleep(6500);
    assert.deepEqual(await page.evaluate(() => window.messagesShown), [], "no Reload while the page is hidden");
    assert.equal(await lineShown(page, "picture-line"), true);
    const seenAt = Date.now();
    await setSeen(page, true);
    await sleep(3000);
    assert.deepEqual(await page.evaluate(() => window.messagesShown), [], "no Reload before 5 s seen");
    await page.waitForSelector("#message:not([hidden])", { timeout: 10000 });
    assert.ok(Date.now() - seenAt >= 4900);
    // Given back late, before Reload is pressed: the game comes back all the same.
    await page.evaluate(() => window.loseContext.restoreContext());
    await page.waitForSelector("#message", { hidden: true, timeout: 5000 });
    await frames(page, 3);
    assert.equal(await lineShown(page, "picture-line"), false);
    assert.equal((await probe(page)).screen, "main");
    assert.deepEqual(page.problems, []);
  });
});
