// The site as a player gets it: the page's title and canvas, nothing fetched from anywhere
// else, Exit left out of the main menu, Escape there leaving the page running, the right
// button's menu blocked, and no errors.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { mkdirSync } from "node:fs";
import { serve, launch, openGame, canvasShot, temporaryFolder, frames, probe } from "./support/browser.mjs";
import { boxes, clickBox, clickButton } from "./support/player.mjs";

const site = process.env.QUORVEL_SITE_DIR;
const shots = process.env.QUORVEL_SHOTS_DIR;

test("the site's page runs the game from its own folder alone, and Escape on the main menu leaves it running", async () => {
  mkdirSync(shots, { recursive: true });
  const server = await serve(site);
  const profile = await temporaryFolder("quorvel-page-");
  const browser = await launch(profile.folder);
  try {
    const page = await openGame(browser, server.url, { width: 800, height: 500, deviceScaleFactor: 1 });
    assert.equal(await page.title(), "Quorvel");
    assert.deepEqual(
      await page.evaluate(() => [Module.canvas.width, Module.canvas.height, Module.canvas.clientWidth, Module.canvas.clientHeight]),
      [800, 500, 800, 500],
      "the canvas fills the window",
    );
    assert.equal(await page.evaluate(() => document.getElementById("status")), null, "the loading line is gone");
    const menu = await canvasShot(page);
    await page.keyboard.press("Escape");
    await frames(page, 5);
    assert.equal(await page.evaluate(() => !!Module.canvas && Module.started), true);
    assert.ok((await canvasShot(page)).equals(menu), "the main menu is still shown");

    const prevented = await page.evaluate(() => {
      const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, button: 2 });
      Module.canvas.dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(prevented, true, "no context menu over the game");
    await canvasShot(page, path.join(shots, "browser-main-menu-800x500.png"));
    assert.deepEqual(page.problems, []);
  } finally {
    await browser.close();
    await server.close();
    await profile.remove();
  }
});

test("a normal load and game print no warning", async () => {
  const testSite = process.env.QUORVEL_TEST_SITE_DIR;
  const server = await serve(testSite);
  const profile = await temporaryFolder("quorvel-quiet-");
  const browser = await launch(profile.folder);
  try {
    const page = await openGame(browser, `${server.url}?seed=7`);
    await clickButton(page, "Play");
    await clickButton(page, "Simple");
    await clickBox(page, (await boxes(page)).find((b) => b.pixel).pixel);
    assert.equal((await probe(page)).screen, "play", "a game runs");
    assert.deepEqual(page.warnings, []);
    assert.deepEqual(page.problems, []);
  } finally {
    await browser.close();
    await server.close();
    await profile.remove();
  }
});
