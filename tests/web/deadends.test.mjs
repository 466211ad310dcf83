// No dead ends: a game file that does not arrive (missing, or stalled) gives a message with
// Retry, which works once the file is back; a lost WebGL context gives a message with Reload,
// which keeps every synced save; a new pixel ratio without a resize re-fits the canvas; a
// stored data.bin whose contents are not bytes is read as no file; a change made just before
// a reload is there after it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { withBrowser as withTestBrowser, openGame, preparePage, frames, probe, storageSettled, storageWrites } from "./support/browser.mjs";
import { clickButton, cssPoint } from "./support/player.mjs";

const site = process.env.QUORVEL_TEST_SITE_DIR;

const withBrowser = (body) => withTestBrowser("quorvel-deadends-", body);

async function shownMessage(page) {
  await page.waitForSelector("#message:not([hidden])", { timeout: 30000 });
  return page.evaluate(() => [document.getElementById("message-text").textContent, document.getElementById("message-button").textContent]);
}

// The test page's download wait is 3 seconds (the site's is 20).
const failedDownloads = [
  ["missing (404)", (request) => request.respond({ status: 404, body: "" })],
  ["stalled", () => {}],
];

for (const [name, fail] of failedDownloads) {
  test(`a data package ${name} gives a message and Retry, which starts the game once the file is back`, async () => {
    await withBrowser(async ({ url, browser }) => {
      const page = await preparePage(browser, url);
      let failing = true;
      await page.setRequestInterception(true);
      page.on("request", (request) => {
        if (failing && request.url().endsWith(".data")) {
          fail(request);
        } else {
          request.continue();
        }
      });
      await page.goto(url, { waitUntil: "load" });
      const [text, button] = await shownMessage(page);
      assert.match(text, /could not download/);
      assert.equal(button, "Retry");
      assert.equal(await page.evaluate(() => !!window.Module.started), false);
      failing = false;
      await page.click("#message-button");
      await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 30000 });
      assert.equal(await page.evaluate(() => document.getElementById("message").hidden), true);
    });
  });
}

test("a lost WebGL context gives a message, and Reload comes back with every synced save", async () => {
  await withBrowser(async ({ url, browser }) => {
    const page = await openGame(browser, url);
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Enter");
    const writes = await storageWrites(page);
    await clickButton(page, "Sound Volume");
    const volume = (await probe(page)).soundVolume;
    await storageSettled(page, writes + 1);
    await page.evaluate(() => Module.ctx.getExtension("WEBGL_lose_context").loseContext());
    const [text, button] = await shownMessage(page);
    assert.match(text, /picture/);
    assert.equal(button, "Reload");
    await Promise.all([page.waitForNavigation({ waitUntil: "load" }), page.click("#message-button")]);
    await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 30000 });
    assert.equal((await probe(page)).soundVolume, volume);
  });
});

test("a new pixel ratio without a resize gives a backing store of the new ratio", async () => {
  await withBrowser(async ({ url, browser }) => {
    const page = await openGame(browser, url, { width: 640, height: 480, deviceScaleFactor: 1 });
    const resizes = await page.evaluate(() => {
      window.resizes = 0;
      window.addEventListener("resize", () => window.resizes++);
    });
    await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1.5 });
    await page.waitForFunction(() => Module.canvas.width === 960, { timeout: 10000 });
    assert.deepEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height]), [960, 720]);
    assert.deepEqual((await probe(page)).framebuffer, [960, 720]);
    assert.deepEqual(page.problems, []);
  });
});

const folder = "/home/web_user/.local/share/Ostrebind/Quorvel";

// Puts a record of data.bin into the page's IndexedDB, as a page of the site stores it.
async function storeRecord(page, make) {
  await page.evaluate((folder, makeSource) => new Promise((resolve, reject) => {
    const request = indexedDB.open(folder);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      const transaction = db.transaction("FILE_DATA", "readwrite");
      const record = (0, eval)(makeSource)();
      transaction.objectStore("FILE_DATA").put(record, folder + "/data.bin");
      transaction.oncomplete = () => {
        db.close();
        resolve();
      };
      transaction.onerror = () => reject(transaction.error);
    };
  }), folder, make.toString());
}

async function storedRecord(page) {
  return page.evaluate((folder) => new Promise((resolve, reject) => {
    const request = indexedDB.open(folder);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      const get = db.transaction("FILE_DATA").objectStore("FILE_DATA").get(folder + "/data.bin");
      get.onsuccess = () => {
        db.close();
        const contents = get.result && get.result.contents;
        resolve({ bytes: contents instanceof Uint8Array, contents: contents ? Array.from(contents) : null });
      };
    };
  }), folder);
}

// Records whose contents are not bytes, each made in the page (a good file's 53 bytes where a
// buffer is wanted).
const wrongRecords = [
  ["an ArrayBuffer", () => ({ timestamp: new Date(), mode: 33206, contents: new ArrayBuffer(53) })],
  ["a string", () => ({ timestamp: new Date(), mode: 33206, contents: "data.bin" })],
  ["a number", () => ({ timestamp: new Date(), mode: 33206, contents: 53 })],
  ["an array of numbers", () => ({ timestamp: new Date(), mode: 33206, contents: new Array(53).fill(1) })],
  ["missing", () => ({ timestamp: new Date(), mode: 33206 })],
  ["no object at all", () => "data.bin"],
];

for (const [name, make] of wrongRecords) {
  test(`a stored data.bin whose contents are ${name}: the game starts with the defaults, and the next save writes bytes`, async () => {
    await withBrowser(async ({ url, browser }) => {
      const first = await openGame(browser, url);
      await storeRecord(first, make);
      await first.close();

      const page = await preparePage(browser, url);
      await page.goto(url, { waitUntil: "load" });
      await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 20000 });
      await frames(page, 3);
      assert.equal((await probe(page)).soundVolume, 100, "the defaults");
      assert.equal(await page.evaluate(() => document.getElementById("storage-line").hidden), true,
        "the browser keeps options and records: the page says nothing of losing them");
      await page.keyboard.press("ArrowUp");
      await page.keyboard.press("Enter");
      const writes = await storageWrites(page);
      await clickButton(page, "Sound Volume");
      const volume = (await probe(page)).soundVolume;
      await storageSettled(page, writes + 1);
      const stored = await storedRecord(page);
      assert.equal(stored.bytes, true);
      assert.equal(stored.contents.length, 53);
      assert.equal(new DataView(Uint8Array.from(stored.contents).buffer).getInt16(23, true), volume);
      assert.deepEqual(page.problems, []);
    });
  });
}

// One step of Sound Volume, and the page reloaded delay milliseconds after the game wrote
// data.bin and began its copy to IndexedDB, from inside the page (no round trip to the test
// in between). The volume the
// game wrote goes to sessionStorage, which the reload keeps.
async function changeThenReload(page, delay, leave = false) {
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("Enter");
  const state = await probe(page);
  assert.equal(state.screen, "options");
  const [left, top, right, bottom] = state.buttons.find((b) => b.text === "Sound Volume").rect;
  const [x, y] = await cssPoint(page, [(left + right) / 2, (top + bottom) / 2]);
  await page.mouse.move(x, y);
  await frames(page, 2);
  await page.evaluate((delay, leave) => {
    const storage = Module.storage;
    const persist = storage.persist;
    storage.persist = function () {
      persist.call(storage);
      storage.persist = persist;
      const bytes = FS.readFile(storage.dataPath());
      sessionStorage.setItem("written volume", String(new DataView(bytes.buffer, bytes.byteOffset).getInt16(23, true)));
      setTimeout(() => (leave ? location.assign("about:blank") : location.reload()), delay);
    };
  }, delay, leave);
  await Promise.all([page.waitForNavigation({ waitUntil: "load", timeout: 30000 }), page.mouse.click(x, y)]);
  if (leave) {
    return NaN;
  }
  await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 20000 });
  await frames(page, 3);
  return Number(await page.evaluate(() => sessionStorage.getItem("written volume")));
}

test("a change followed by a reload within 100 ms is there after the reload, 10 times in 10", async () => {
  await withBrowser(async ({ url, browser }) => {
    const page = await openGame(browser, url);
    // From a reload in the same task as the write (the copy to IndexedDB has just begun) to
    // one almost 100 ms later.
    const delays = [0, 1, 2, 5, 10, 20, 35, 50, 75, 99];
    const lost = [];
    for (const delay of delays) {
      const written = await changeThenReload(page, delay);
      if ((await probe(page)).soundVolume !== written) {
        lost.push(delay);
      }
    }
    assert.deepEqual(lost, [], "the reloads after which the change was gone (their delays in ms)");
    // The kept copies went to IndexedDB and are gone once there.
    await storageSettled(page, 0);
    await page.waitForFunction(() => Object.keys(localStorage).every((key) => !key.startsWith("quorvel kept ")),
      { timeout: 10000 });
    assert.deepEqual(page.problems, []);
  });
});

test("a tab left right after a change, another tab's later change, then a new tab: both changes are there", async () => {
  await withBrowser(async ({ url, browser }) => {
    const other = await openGame(browser, url);
    const left = await openGame(browser, url);
    // The other tab is in the middle of a copy (it holds the copies' lock) while the first
    // one changes an option and is left at once.
    await other.evaluate(() => new Promise((held) => {
      navigator.locks.request("quorvel-data", () => new Promise((release) => {
        window.releaseCopy = release;
        held();
      }));
    }));
    const before = (await probe(left)).soundVolume;
    await changeThenReload(left, 0, true);
    await left.close();
    await other.evaluate(() => window.releaseCopy());

    await other.bringToFront();
    await other.keyboard.press("ArrowUp");
    await other.keyboard.press("Enter");
    const dragButton = await other.evaluate(() => Module._quorvelCameraDragButton());
    const writes = await storageWrites(other);
    await clickButton(other, "Camera Drag Button");
    await storageSettled(other, writes + 1);
    const stepped = await other.evaluate(() => Module._quorvelCameraDragButton());
    assert.notEqual(stepped, dragButton);

    const fresh = await openGame(browser, url);
    assert.notEqual((await probe(fresh)).soundVolume, before, "the change of the tab that was left");
    assert.equal(await fresh.evaluate(() => Module._quorvelCameraDragButton()), stepped, "the other tab's later change");
    assert.deepEqual(fresh.problems, []);
  });
});
