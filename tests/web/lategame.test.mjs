// A late Complex game in the page against the same game on the desktop: the seeded game with
// the same seed, the same clicks at the same pixels of a 640 x 640 framebuffer, spread, about
// 200 boxes revealed with their labels and outlines showing. The images differ only where
// the page is known to differ: outlines are drawn as lines in the page (the desktop draws the
// same edges as polygon outlines), edges of cubes, glyphs and texels fall a pixel apart in
// places between Mesa and the browser's WebGL, and blending rounds a level apart. The clock
// (top left) is masked in both: the two games did not take the same time.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { mkdirSync, writeFileSync } from "node:fs";
import { serve, launch, openGame, canvasShot, temporaryFolder, probe, frames } from "./support/browser.mjs";
import { clickBox, revealAtLeast, spreadBoxes, GameState } from "./support/player.mjs";
import { differingPixels, maskedCopies } from "./support/images.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.QUORVEL_TEST_SITE_DIR;
const desktopGame = process.env.QUORVEL_DESKTOP_SEEDED_GAME;
const shots = process.env.QUORVEL_SHOTS_DIR;
const seed = 11;
// As long as spreadBoxes holds Z.
const spreadSeconds = 2.5;

// The clock's label at the top left, "Time:" and up to 12 characters at the small scale.
const clockMask = "rectangle 0,0 330,45";

function count(command, args) {
  return Number(execFileSync(command, args).toString().trim());
}

test("a late Complex game in the page is the desktop's, but for outlines as lines and blending rounding", async () => {
  mkdirSync(shots, { recursive: true });
  const browserShot = path.join(shots, "browser-late-game.png");
  const desktopShot = path.join(shots, "desktop-late-game.png");
  const actions = [];
  let revealed = 0;

  const server = await serve(site);
  const profile = await temporaryFolder("quorvel-late-game-");
  const browser = await launch(profile.folder);
  try {
    const page = await openGame(browser, `${server.url}?seed=${seed}`);
    for (const text of ["Play", "Complex"]) {
      const state = await probe(page);
      const [left, top, right, bottom] = state.buttons.find((b) => b.text === text).rect;
      const pixel = [Math.round((left + right) / 2), Math.round((top + bottom) / 2)];
      await clickBox(page, pixel);
      actions.push(`click ${pixel[0]} ${pixel[1]}`);
    }
    await page.mouse.move(320, 320);
    await spreadBoxes(page);
    actions.push(`hold z ${spreadSeconds}`);
    const played = await revealAtLeast(page, 200);
    revealed = played.revealed;
    for (const [x, y] of played.clicks) {
      actions.push(`click ${Math.round(x)} ${Math.round(y)}`);
    }
    // The pointer rests in the corner, over the background: no box is hovered.
    await page.mouse.move(1, 1);
    actions.push("move 1 1");
    await frames(page, 4);
    const state = await probe(page);
    assert.equal(state.gameState, GameState.Running);
    await canvasShot(page, browserShot);
    assert.deepEqual(page.problems, []);
  } finally {
    await browser.close();
    await server.close();
    await profile.remove();
  }
  assert.ok(revealed >= 200 && revealed <= 260, `${revealed} boxes revealed`);

  const actionsFile = path.join(shots, "late-game-actions.txt");
  writeFileSync(actionsFile, actions.join("\n") + "\n");
  execFileSync("bash", [path.join(here, "desktop-late-game.sh"), desktopGame, String(seed), actionsFile, desktopShot,
    clockMask],
    { stdio: "inherit" });
  assert.equal(execFileSync("identify", ["-format", "%wx%h", desktopShot]).toString(), "640x640");

  const masked = maskedCopies([desktopShot, browserShot], clockMask);
  // One level of 255 is 0.4 %.
  const differing = differingPixels(masked[0], masked[1], "1%");
  const exact = differingPixels(masked[0], masked[1], "0");
  // Where the two differ by more than a level away from every colour edge: the pixels within
  // one pixel of an edge of either image (a step of more than 3 % to a neighbour: outlines,
  // glyphs, cube silhouettes, texel edges) set aside. What is left are isolated pixels inside
  // texel gradients.
  const diffMask = path.join(shots, "late-game-differing.png");
  const edgeMask = path.join(shots, "late-game-edges.png");
  try {
    execFileSync("compare", ["-fuzz", "1%", masked[0], masked[1], "-compose", "src", "-highlight-color", "white",
      "-lowlight-color", "black", diffMask], { stdio: "ignore" });
  } catch {
    // compare exits with 1 when the images differ, after writing the mask.
  }
  execFileSync("convert", [masked[0], masked[1], "-colorspace", "gray", "-morphology", "Edge", "Square:1",
    "-threshold", "3%", "-compose", "lighten", "-composite", edgeMask]);
  const awayFromEdges = count("convert", [diffMask, "(", edgeMask, "-negate", ")", "-colorspace", "gray",
    "-compose", "multiply", "-composite", "-threshold", "50%", "-format", "%[fx:round(mean*w*h)]", "info:"]);
  console.log(`late game (${revealed} boxes revealed, ${actions.length} actions): ${differing} of 409600 pixels ` +
    `differ by more than 1 % (${exact} at all), ${awayFromEdges} of them away from colour edges; clock masked`);
  // Measured with seed 11 (200 boxes revealed): 3246 and 75 under emscripten's GL emulation.
  assert.ok(differing <= 6000, `${differing} pixels differ`);
  assert.ok(awayFromEdges <= 400, `${awayFromEdges} pixels differ away from colour edges`);
});
