// The site as an installed app: its manifest, icons and screenshots, Chromium's installability
// check, a service worker that keeps the site so that the game starts and plays with the
// server gone (also after its cache was emptied, once one online visit has refilled it), a
// new build taken on a later visit or at once with Update, and never mixed into an open
// page, all from a subfolder of the host. The seeded test page has the same worker and
// manifest as the site, on a copy the test may change.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { cpSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { serve, launch, openGame, temporaryFolder, frames, probe } from "./support/browser.mjs";
import { GameState, boxes, clickBox, clickButton } from "./support/player.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const stamp = path.join(here, "..", "..", "scripts", "web-stamp.mjs");
const site = process.env.QUORVEL_TEST_SITE_DIR;
const subfolder = "games/quorvel/";

// A copy of the test site in a subfolder of a served folder, with a fresh browser profile.
async function withCopiedSite(body) {
  const root = await temporaryFolder("quorvel-offline-site-");
  const folder = path.join(root.folder, subfolder);
  mkdirSync(folder, { recursive: true });
  cpSync(site, folder, { recursive: true });
  const profile = await temporaryFolder("quorvel-offline-");
  const server = await serve(root.folder);
  const browser = await launch(profile.folder);
  try {
    await body({ folder, url: `${server.url}${subfolder}?seed=7`, server, browser });
  } finally {
    await browser.close();
    await server.close();
    await profile.remove();
    await root.remove();
  }
}

// Waits until a worker of the page's registration controls visits: the site is kept.
async function installed(page) {
  await page.waitForFunction(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return !!registration && !!registration.active && registration.active.state === "activated";
  }, { timeout: 30000, polling: 200 });
}

async function pngSize(page, url) {
  return page.evaluate(async (address) => {
    const bytes = new DataView(await (await fetch(address)).arrayBuffer());
    return [bytes.getUint32(16), bytes.getUint32(20)];
  }, url);
}

test("the site installs from a subfolder and then starts and plays with the server stopped", async () => {
  await withCopiedSite(async ({ url, server, browser }) => {
    const page = await openGame(browser, url);
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      return { href: link.href, body: await (await fetch(link.href)).json() };
    });
    assert.equal(manifest.body.name, "Quorvel");
    assert.equal(manifest.body.display, "standalone");
    assert.equal(manifest.body.background_color, "#dec07f");
    assert.equal(manifest.body.start_url, "./");
    for (const icon of manifest.body.icons) {
      const [width, height] = await pngSize(page, new URL(icon.src, manifest.href).href);
      assert.equal(`${width}x${height}`, icon.sizes, icon.src);
    }
    await installed(page);
    assert.ok((await page.evaluate(() => navigator.serviceWorker.controller === null)), "the first visit is not served by the worker");

    await server.close();
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 30000 });
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), "the worker serves the visit");
    await clickButton(page, "Play");
    await clickButton(page, "Simple");
    await clickBox(page, (await boxes(page)).find((b) => b.pixel).pixel);
    assert.equal((await probe(page)).gameState, GameState.Running, "a game plays offline");
    assert.deepEqual(page.problems.filter((p) => p.startsWith("page error")), []);
  });
});

test("a new build put in place of the old is taken on a later visit, never mixed into an open page", async () => {
  await withCopiedSite(async ({ folder, url, browser }) => {
    const first = await openGame(browser, url);
    await installed(first);
    await first.close();

    // The new build: a changed page, and the cache named again by the site's own step.
    const index = path.join(folder, "index.html");
    writeFileSync(index, readFileSync(index, "utf8").replace("<title>", '<meta name="build" content="2">\n<title>'));
    execFileSync(process.execPath, [stamp, folder]);

    const build = (page) => page.evaluate(() => document.querySelector('meta[name="build"]')?.content ?? "1");
    // The next visit is still served whole from the old build, while the new one installs.
    const second = await openGame(browser, url);
    assert.equal(await build(second), "1");
    await second.waitForFunction(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      return !!registration.waiting;
    }, { timeout: 30000, polling: 500 });
    assert.equal(await build(second), "1");
    await second.close();

    // With no page of the old build open, the new worker takes over: a later visit is new.
    let seen = "1";
    for (let attempt = 0; attempt < 20 && seen !== "2"; ++attempt) {
      const page = await openGame(browser, url);
      seen = await build(page);
      await page.close();
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
    assert.equal(seen, "2", "a later visit runs the new build");
  });
});

// Every file of the build as its worker lists it.
function workerFiles(folder) {
  const line = readFileSync(path.join(folder, "sw.js"), "utf8").match(/^const files = (.*);$/m)[1];
  return JSON.parse(line).map(([name]) => name);
}

// The names of what the site's caches hold, relative to the site.
async function cached(page) {
  return page.evaluate(async () => {
    const names = [];
    for (const key of await caches.keys()) {
      const cache = await caches.open(key);
      for (const request of await cache.keys()) {
        names.push(new URL(request.url).pathname.replace(/^.*\/games\/quorvel\//, "") || "./");
      }
    }
    return names.sort();
  });
}

test("the manifest has a maskable icon and narrow and wide screenshots that resolve, and Chromium finds it installable", async () => {
  await withCopiedSite(async ({ folder, url, browser }) => {
    const page = await openGame(browser, url);
    await installed(page);
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      return { href: link.href, body: await (await fetch(link.href)).json() };
    });
    const maskable = manifest.body.icons.filter((icon) => icon.purpose === "maskable");
    assert.equal(maskable.length, 1, "one maskable icon");
    assert.ok(manifest.body.icons.some((icon) => !icon.purpose && Number(icon.sizes.split("x")[0]) >= 192),
      "an icon for any purpose of at least 192 pixels");
    assert.deepEqual(manifest.body.screenshots.map((shot) => shot.form_factor).sort(), ["narrow", "wide"]);
    for (const entry of [...manifest.body.icons, ...manifest.body.screenshots]) {
      const [width, height] = await pngSize(page, new URL(entry.src, manifest.href).href);
      assert.equal(`${width}x${height}`, entry.sizes, entry.src);
    }
    for (const shot of manifest.body.screenshots) {
      const [width, height] = shot.sizes.split("x").map(Number);
      assert.equal(width < height, shot.form_factor === "narrow", shot.src);
      assert.ok(Math.max(width, height) / Math.min(width, height) <= 2.3, `${shot.src}: the install dialog's ratio`);
    }
    // The worker keeps every file of the build but not the screenshots.
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 30000 });
    assert.deepEqual(await cached(page), workerFiles(folder).sort());
    assert.ok(!(await cached(page)).some((name) => name.startsWith("screenshots/")));

    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
    await session.detach();
    assert.deepEqual(installabilityErrors, []);
    assert.deepEqual(page.problems, []);
  });
});

test("after the worker's cache was emptied, one online visit refills it and the next start works offline", async () => {
  await withCopiedSite(async ({ folder, url, server, browser }) => {
    const page = await openGame(browser, url);
    await installed(page);
    await page.evaluate(async () => {
      for (const key of await caches.keys()) {
        await caches.delete(key);
      }
    });
    assert.deepEqual(await cached(page), []);

    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 30000 });
    const files = workerFiles(folder).sort();
    const deadline = Date.now() + 20000;
    while (Date.now() < deadline && JSON.stringify(await cached(page)) !== JSON.stringify(files)) {
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    assert.deepEqual(await cached(page), files, "the visit put every file of the build back");

    await server.close();
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 30000 });
    await clickButton(page, "Play");
    await clickButton(page, "Simple");
    await clickBox(page, (await boxes(page)).find((b) => b.pixel).pixel);
    assert.equal((await probe(page)).gameState, GameState.Running, "a game plays offline");
    assert.deepEqual(page.problems.filter((p) => p.startsWith("page error")), []);
  });
});

test("with one tab kept open and reloaded, a new build is offered with Update, which keeps a change just made and never mixes builds", async () => {
  await withCopiedSite(async ({ folder, url, browser }) => {
    const page = await openGame(browser, url);
    await installed(page);

    // The new build: a changed page and page script, and the cache named again.
    const index = path.join(folder, "index.html");
    writeFileSync(index, readFileSync(index, "utf8").replace("<title>", '<meta name="build" content="2">\n<title>'));
    const script = path.join(folder, "page.js");
    writeFileSync(script, readFileSync(script, "utf8") + '\nwindow.pageBuild = "2";\n');
    execFileSync(process.execPath, [stamp, folder]);
    const builds = () => page.evaluate(() => [document.querySelector('meta[name="build"]')?.content ?? "1", window.pageBuild ?? "1"]);

    // Reloads of the one tab go on running the old build whole; the page offers the new one.
    for (let reload = 0; reload < 3; ++reload) {
      await page.reload({ waitUntil: "load" });
      await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 30000 });
      assert.deepEqual(await builds(), ["1", "1"]);
    }
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await page.waitForSelector("#update-line:not([hidden])", { timeout: 30000 });
    assert.match(await page.$eval("#update-line", (line) => line.textContent), /new version of Quorvel/);
    assert.deepEqual(await builds(), ["1", "1"]);

    // A change right before Update: Update waits for it to reach storage.
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Enter");
    await clickButton(page, "Sound Volume");
    const volume = (await probe(page)).soundVolume;
    await Promise.all([page.waitForNavigation({ waitUntil: "load", timeout: 30000 }), page.click("#update-button")]);
    await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 30000 });
    assert.deepEqual(await builds(), ["2", "2"], "the new build, whole");
    assert.equal((await probe(page)).soundVolume, volume, "the change made before Update");
    assert.equal(await page.evaluate(() => document.getElementById("update-line").hidden), true);
    assert.deepEqual(page.problems.filter((p) => p.startsWith("page error")), []);
  });
});
