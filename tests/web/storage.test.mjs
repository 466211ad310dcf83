// The browser's copy of data.bin when things go wrong: two tabs saving (each copy merges what
// the other kept), the site's data cleared while the game runs, and IndexedDB missing,
// throwing, never answering or answering late. The page says when it cannot keep options and
// records, never counts a failed copy as synced, and the game plays on regardless.
import { test } from "node:test";
import assert from "node:assert/strict";
import { serve, launch, openGame, preparePage, temporaryFolder, frames, probe, storageSettled, storageWrites } from "./support/browser.mjs";
import { GameState, boxes, clickBox, clickButton, startSimpleGame, playToTheEnd } from "./support/player.mjs";

const site = process.env.QUORVEL_TEST_SITE_DIR;

async function withBrowser(body) {
  const server = await serve(site);
  const profile = await temporaryFolder("quorvel-storage-");
  const browser = await launch(profile.folder);
  try {
    await body({ url: `${server.url}?seed=7`, browser, origin: new URL(server.url).origin });
  } finally {
    await browser.close();
    await server.close();
    await profile.remove();
  }
}

async function storageLineShown(page) {
  return page.evaluate(() => !document.getElementById("storage-line").hidden);
}

// The options screen, from the main menu, with the keyboard (Up selects Options there).
async function toOptions(page) {
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("Enter");
  assert.equal((await probe(page)).screen, "options");
}

// data.bin as IndexedDB holds it now, or null.
async function storedFile(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const folder = "/home/web_user/.local/share/Ostrebind/Quorvel";
    const request = indexedDB.open(folder);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains("FILE_DATA")) {
        db.close();
        resolve(null);
        return;
      }
      const get = db.transaction("FILE_DATA").objectStore("FILE_DATA").get(folder + "/data.bin");
      get.onsuccess = () => {
        db.close();
        resolve(get.result ? Array.from(get.result.contents) : null);
      };
    };
  }));
}

function storedVolume(bytes) {
  return new DataView(Uint8Array.from(bytes).buffer).getInt16(23, true);
}

async function reopened(browser, url) {
  return openGame(browser, url);
}

test("two pages of the site: a record won in one survives an option change in the other and reloads of both", async () => {
  await withBrowser(async ({ url, browser }) => {
    const winner = await openGame(browser, url);
    const other = await openGame(browser, url);
    await toOptions(other);
    await winner.bringToFront();
    await startSimpleGame(winner);
    const before = await storageWrites(winner);
    const end = await playToTheEnd(winner);
    assert.equal(end.newRecord, true);
    await storageSettled(winner, before + 1);

    // The other page never saw the record; its option change saves after the win.
    await other.bringToFront();
    const writes = await storageWrites(other);
    await clickButton(other, "Sound Volume");
    const volume = (await probe(other)).soundVolume;
    await storageSettled(other, writes + 1);
    assert.equal((await probe(other)).bestSimple, end.bestSimple, "the other page merged the record in");

    for (const page of [other, winner]) {
      await page.bringToFront();
      await page.reload({ waitUntil: "load" });
      await page.waitForFunction(() => window.Module && window.Module.started);
      const state = await probe(page);
      assert.equal(state.bestSimple, end.bestSimple, "the record after a reload");
      assert.equal(state.soundVolume, volume, "the option after a reload");
    }
  });
});

test("an option stepped away and back in one tab between two of its copies stays that tab's, over another tab's change of it that landed before", async () => {
  await withBrowser(async ({ url, browser }) => {
    const mine = await openGame(browser, url);
    const other = await openGame(browser, url);

    // The other tab's step of the volume lands first.
    await toOptions(other);
    let writes = await storageWrites(other);
    await clickButton(other, "Sound Volume");
    await storageSettled(other, writes + 1);
    const theirs = storedVolume(await storedFile(other));

    // This tab steps it away and back while its copy waits for the site's lock, so that one
    // copy carries both steps: the tab's file ends as it began.
    await mine.bringToFront();
    await toOptions(mine);
    const start = (await probe(mine)).soundVolume;
    assert.notEqual(theirs, start);
    await mine.evaluate(() => {
      navigator.locks.request("quorvel-data", () => new Promise((resolve) => {
        window.letCopiesGo = resolve;
      }));
    });
    await mine.waitForFunction(() => window.letCopiesGo);
    writes = await storageWrites(mine);
    await clickButton(mine, "Sound Volume");
    await clickButton(mine, "Sound Volume", "right");
    assert.equal((await probe(mine)).soundVolume, start);
    await mine.evaluate(() => window.letCopiesGo());
    await storageSettled(mine, writes + 2);
    assert.equal((await probe(mine)).soundVolume, start, "the tab keeps the value its player set last");
    assert.equal(storedVolume(await storedFile(mine)), start, "the store holds it");

    // The other tab takes it on at its next copy.
    await other.bringToFront();
    writes = await storageWrites(other);
    await clickButton(other, "Camera Drag Button");
    await storageSettled(other, writes + 1);
    assert.equal((await probe(other)).soundVolume, start);
    assert.deepEqual([...mine.problems, ...other.problems], []);
  });
});

test("site data cleared while the game runs: no false sync, the line shows until a copy lands, and the next save keeps the option", async () => {
  await withBrowser(async ({ url, browser, origin }) => {
    const page = await openGame(browser, url);
    await toOptions(page);
    let writes = await storageWrites(page);
    await clickButton(page, "Sound Volume");
    await storageSettled(page, writes + 1);

    const session = await page.createCDPSession();
    await session.send("Storage.clearDataForOrigin", { origin, storageTypes: "all" });
    await session.detach();
    for (let step = 0; step < 2; ++step) {
      writes = await storageWrites(page);
      await clickButton(page, "Sound Volume");
      await page.waitForFunction((w) => Module.storage.writes > w && !Module.storage.running, { polling: 50 }, writes);
      const { synced, failures } = await page.evaluate(() => Module.storage);
      const stored = await storedFile(page);
      const volume = (await probe(page)).soundVolume;
      if (synced === writes + 1) {
        assert.equal(stored && storedVolume(stored), volume, "a copy counted as synced is in IndexedDB");
        assert.equal(await storageLineShown(page), false);
      } else {
        assert.ok(failures > 0, "a copy that did not land is counted as failed");
        assert.equal(await storageLineShown(page), true, "the page says the browser keeps nothing now");
      }
    }
    assert.equal(await page.evaluate(() => Module.storage.synced === Module.storage.writes), true, "a later save lands");
    const volume = (await probe(page)).soundVolume;
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.Module && window.Module.started);
    assert.equal((await probe(page)).soundVolume, volume);
    assert.equal(await storageLineShown(page), false);
  });
});

// Ways IndexedDB lets the page down, installed before the page's scripts run.
const brokenStorage = [
  ["missing", () => Object.defineProperty(window, "indexedDB", { value: undefined })],
  ["throwing", () => {
    IDBFactory.prototype.open = () => {
      throw new DOMException("The user denied permission to access the database.", "SecurityError");
    };
  }],
  ["never answering", () => {
    IDBFactory.prototype.open = () => ({});
  }],
];

for (const [name, breakStorage] of brokenStorage) {
  test(`IndexedDB ${name}: the game starts and plays, the line shows, and no save counts as synced`, async () => {
    await withBrowser(async ({ url, browser }) => {
      const page = await preparePage(browser, url);
      await page.evaluateOnNewDocument(breakStorage);
      await page.goto(url, { waitUntil: "load" });
      await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 20000 });
      await frames(page, 3);
      assert.equal(await storageLineShown(page), true);
      await clickButton(page, "Play");
      await clickButton(page, "Simple");
      await clickBox(page, (await boxes(page)).find((b) => b.pixel).pixel);
      assert.equal((await probe(page)).gameState, GameState.Running);
      await page.keyboard.press("Escape");
      await toOptions(page);
      await clickButton(page, "Sound Volume");
      await frames(page, 5);
      const storage = await page.evaluate(() => ({ writes: Module.storage.writes, synced: Module.storage.synced }));
      assert.ok(storage.writes >= 1);
      assert.equal(storage.synced, 0, "nothing counted as synced");
      assert.equal(await storageLineShown(page), true);
      assert.deepEqual(page.problems, []);
    });
  });
}

test("IndexedDB answering after the start: what it holds is merged in at the next save, not overwritten with defaults", async () => {
  await withBrowser(async ({ url, browser }) => {
    const first = await openGame(browser, url);
    await toOptions(first);
    let writes = await storageWrites(first);
    await clickButton(first, "Sound Volume");
    const kept = (await probe(first)).soundVolume;
    await storageSettled(first, writes + 1);
    await first.close();

    // Every open answers only after the page's wait for it (3 seconds) is over.
    const page = await preparePage(browser, url);
    await page.evaluateOnNewDocument(() => {
      const open = IDBFactory.prototype.open;
      IDBFactory.prototype.open = function (...args) {
        const late = {};
        setTimeout(() => {
          const real = open.apply(this, args);
          for (const property of ["result", "transaction", "error"]) {
            Object.defineProperty(late, property, { get: () => real[property] });
          }
          for (const type of ["upgradeneeded", "success", "error", "blocked"]) {
            real.addEventListener(type, (event) => late["on" + type] && late["on" + type](event));
          }
        }, 4500);
        return late;
      };
    });
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 20000 });
    assert.equal((await probe(page)).soundVolume, 100, "the game started with the defaults");
    assert.equal(await storageLineShown(page), true);
    const dragButton = await page.evaluate(() => Module._quorvelCameraDragButton());
    await toOptions(page);
    writes = await storageWrites(page);
    await clickButton(page, "Camera Drag Button");
    await storageSettled(page, writes + 1);
    const stepped = await page.evaluate(() => Module._quorvelCameraDragButton());
    assert.notEqual(stepped, dragButton);
    assert.equal((await probe(page)).soundVolume, kept, "the kept volume merged in");
    assert.equal(await storageLineShown(page), false, "the line goes once a copy lands");
    await page.close();

    const again = await openGame(browser, url);
    assert.equal((await probe(again)).soundVolume, kept);
    assert.equal(await again.evaluate(() => Module._quorvelCameraDragButton()), stepped);
  });
});

// Holds the page's copies to IndexedDB as the test says: the first copy's write lands at once
// but its page hears of it only at window.heldCopies[0].release(); the second copy's write is
// aborted, and its page hears of that at heldCopies[1].release(). Later copies go as usual.
function holdFirstTwoCopies() {
  const put = IDBObjectStore.prototype.put;
  window.heldCopies = [];
  IDBObjectStore.prototype.put = function (...args) {
    const request = put.apply(this, args);
    if (window.heldCopies.length >= 2) {
      return request;
    }
    const transaction = this.transaction;
    const handlers = {};
    const heard = [];
    let released = false;
    const deliver = (type, event) => handlers[type] && handlers[type].call(transaction, event);
    for (const type of ["complete", "error", "abort"]) {
      Object.defineProperty(transaction, "on" + type, {
        configurable: true,
        get: () => handlers[type] || null,
        set: (handler) => {
          handlers[type] = handler;
        },
      });
      transaction.addEventListener(type, (event) => {
        if (released) {
          deliver(type, event);
        } else {
          heard.push([type, event]);
        }
      });
    }
    const held = {
      heard,
      release() {
        released = true;
        for (const [type, event] of heard.splice(0)) {
          deliver(type, event);
        }
      },
    };
    window.heldCopies.push(held);
    if (window.heldCopies.length === 2) {
      transaction.abort();
    }
    return request;
  };
}

// Ways the site's copies take turns: the browser's Web Locks, or none (older browsers).
const turns = [
  ["with Web Locks", () => {}],
  ["without Web Locks", () => Object.defineProperty(navigator, "locks", { value: undefined })],
];

for (const [name, setTurns] of turns) {
  test(`a copy that lands after its time ran out, ${name}, does not count a newer copy as landed`, async () => {
    await withBrowser(async ({ url, browser }) => {
      const page = await openGame(browser, url, undefined, null, [setTurns, holdFirstTwoCopies]);
      await toOptions(page);
      const start = (await probe(page)).soundVolume;

      // The first copy's time runs out while its write is still on its way.
      await clickButton(page, "Sound Volume");
      await page.waitForFunction(() => Module.storage.failures === 1 && window.heldCopies.length === 1,
        { polling: 100, timeout: 30000 });
      assert.equal(await page.evaluate(() => window.heldCopies[0].heard.map(([type]) => type).join()), "complete",
        "the first write is in IndexedDB, its page not told yet");

      // A second change starts a newer copy; the old write's news comes after its merge, and
      // then the newer copy fails.
      await clickButton(page, "Sound Volume");
      const volume = (await probe(page)).soundVolume;
      assert.notEqual(volume, start);
      await page.waitForFunction(() => window.heldCopies.length === 2 && window.heldCopies[1].heard.length > 0,
        { polling: 50, timeout: 30000 });
      await page.evaluate(() => window.heldCopies[0].release());
      await page.evaluate(() => window.heldCopies[1].release());
      await page.waitForFunction(() => Module.storage.failures === 2 && !Module.storage.running,
        { polling: 50, timeout: 30000 });
      assert.equal(await page.evaluate(() => Module.storage.synced), 0, "no copy counted as synced");
      assert.equal(await page.evaluate(() => Module._quorvelAtStake() & 1), 1,
        "the second volume change is still at stake");

      // The next copy that lands stores both changes.
      const writes = await storageWrites(page);
      await clickButton(page, "Camera Drag Button");
      await storageSettled(page, writes + 1);
      assert.equal((await probe(page)).soundVolume, volume, "the tab keeps its volume");
      assert.equal(storedVolume(await storedFile(page)), volume, "the store holds it");
      assert.equal(await page.evaluate(() => Module._quorvelAtStake() & 1), 0, "nothing at stake once it landed");
      assert.deepEqual(page.problems, []);
    });
  });
}

test("a copy whose time ran out while another tab held the site's lock does not start when the lock comes", async () => {
  await withBrowser(async ({ url, browser }) => {
    const page = await openGame(browser, url, undefined, null, () => {
      const put = IDBObjectStore.prototype.put;
      window.puts = 0;
      IDBObjectStore.prototype.put = function (...args) {
        ++window.puts;
        return put.apply(this, args);
      };
    });
    await toOptions(page);
    await page.evaluate(() => {
      navigator.locks.request("quorvel-data", () => new Promise((resolve) => {
        window.letCopiesGo = resolve;
      }));
    });
    await page.waitForFunction(() => window.letCopiesGo);
    await clickButton(page, "Sound Volume");
    await page.waitForFunction(() => Module.storage.failures === 1 && !Module.storage.running,
      { polling: 100, timeout: 30000 });
    await page.evaluate(() => window.letCopiesGo());
    await frames(page, 30);
    assert.equal(await page.evaluate(() => window.puts), 0, "the copy that failed never wrote");

    // The next save copies both steps at once.
    const writes = await storageWrites(page);
    await clickButton(page, "Sound Volume");
    await storageSettled(page, writes + 1);
    assert.equal(await page.evaluate(() => window.puts), 1);
    assert.equal(storedVolume(await storedFile(page)), (await probe(page)).soundVolume);
    assert.deepEqual(page.problems, []);
  });
});
