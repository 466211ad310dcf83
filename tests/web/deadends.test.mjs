// No dead ends: a game file that does not arrive (missing, or stalled) gives a message with
// Retry, which works once the file is back; a lost WebGL context gives a message with Reload,
// which keeps every synced save; a new pixel ratio without a resize re-fits the canvas.
import { test } from "node:test";
import assert from "node:assert/strict";
import { serve, launch, openGame, preparePage, temporaryFolder, frames, probe, storageSettled, storageWrites } from "./support/browser.mjs";
import { clickButton } from "./support/player.mjs";

const site = process.env.QUORVEL_TEST_SITE_DIR;

async function withBrowser(body) {
  const server = await serve(site);
  const profile = await temporaryFolder("quorvel-deadends-");
  const browser = await launch(profile.folder);
  try {
    await body({ url: `${server.url}?seed=7`, browser });
  } finally {
    await browser.close();
    await server.close();
    await profile.remove();
  }
}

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
