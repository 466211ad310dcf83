// The web manifest's screenshots of the real game, taken by headless Chromium from the built
// site: a game of Medium just opened and its boxes spread a little, on a phone held upright with the page's controls
// (narrow, 412 x 915 CSS pixels at a pixel ratio of 2) and in a desktop window (wide,
// 1280 x 800). The build runs it; the pictures go to <site>/screenshots/.
// Usage: node tests/web/support/screenshots.mjs <site folder>
import { mkdirSync } from "node:fs";
import path from "node:path";
import { serve, launch, openGame, temporaryFolder, frames } from "./browser.mjs";

const site = path.resolve(process.argv[2] ?? "");
const out = path.join(site, "screenshots");
mkdirSync(out, { recursive: true });

const shots = [
  ["narrow", { width: 412, height: 915, deviceScaleFactor: 2, isMobile: true, hasTouch: true }],
  ["wide", { width: 1280, height: 800, deviceScaleFactor: 1 }],
];

const server = await serve(site);
const profile = await temporaryFolder("quorvel-screenshots-");
const browser = await launch(profile.folder);
try {
  for (const [name, viewport] of shots) {
    const page = await openGame(browser, server.url, viewport);
    // Play, then Medium, with the keyboard, as a player could.
    for (const key of ["ArrowDown", "Enter", "ArrowDown", "ArrowDown", "Enter"]) {
      await page.keyboard.press(key);
      await frames(page, 3);
    }
    // The first reveal of a game is always safe: the box in the middle of the picture.
    const rect = await page.evaluate(() => {
      const r = document.getElementById("canvas").getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await page.mouse.move(rect.x, rect.y);
    await frames(page, 2);
    await page.mouse.click(rect.x, rect.y, { delay: 40 });
    await frames(page, 10);
    await page.mouse.move(1, 1);
    // The boxes spread apart a little (the Spread key held), so that the block shows inside.
    await page.keyboard.down("z");
    await new Promise((resolve) => setTimeout(resolve, 600));
    await page.keyboard.up("z");
    await frames(page, 5);
    await page.screenshot({ path: path.join(out, `${name}.png`) });
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
  await profile.remove();
}
console.log(`screenshots in ${out}`);
