// The site as an installed app: its manifest and icons, a service worker that keeps the site
// so that the game starts and plays with the server gone, a new build taken on a later visit
// and never mixed into an open page, all from a subfolder of the host. The seeded test page
// has the same worker and manifest as the site, on a copy the test may change.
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
