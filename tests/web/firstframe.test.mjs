// The page's first frame against the desktop game's first frame at the same size: the same
// main menu over the same board, but for Exit, which the page does not offer (its place is
// masked in both). What differs may only be edges of glyphs and texels; blending rounds a
// level apart in places between Mesa and the browser's WebGL, which the comparison allows.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { mkdirSync } from "node:fs";
import { serve, launch, openGame, canvasShot, temporaryFolder } from "./support/browser.mjs";
import { differingPixels, maskedCopies } from "./support/images.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.QUORVEL_SITE_DIR;
const desktopGame = process.env.QUORVEL_DESKTOP_GAME;
const shots = process.env.QUORVEL_SHOTS_DIR;

// Exit's button at 640 x 640: below Options (whose bottom edge is at 402.5) by the 5-pixel
// margin, 80 pixels high, a short word centred on x 320.
const exitMask = "rectangle 240,405 400,490";

test("the page's first frame is the desktop game's first frame, Exit aside", async () => {
  mkdirSync(shots, { recursive: true });
  const desktop = path.join(shots, "desktop-first-frame.png");
  const browserShot = path.join(shots, "browser-first-frame.png");
  execFileSync("bash", [path.join(here, "desktop-first-frame.sh"), desktopGame, desktop], { stdio: "inherit" });

  const server = await serve(site);
  const profile = await temporaryFolder("quorvel-first-frame-");
  const browser = await launch(profile.folder);
  try {
    const page = await openGame(browser, server.url);
    // The pointer stays off the canvas, as the desktop's stays off the window.
    await canvasShot(page, browserShot);
    assert.deepEqual(page.problems, []);
  } finally {
    await browser.close();
    await server.close();
    await profile.remove();
  }

  const masked = maskedCopies([desktop, browserShot], exitMask);
  const size = execFileSync("identify", ["-format", "%wx%h", masked[0]]).toString();
  assert.equal(size, "640x640", "the desktop window's size");
  // One level of 255 is 0.4 %.
  const differing = differingPixels(masked[0], masked[1], "1%");
  const exact = differingPixels(masked[0], masked[1], "0");
  console.log(`first frame: ${differing} of 409600 pixels differ by more than 1 % (${exact} at all), Exit masked`);
  // Font and texel edges: the probe of the browser build saw 560 to 770.
  assert.ok(differing <= 1500, `${differing} pixels differ`);
});
