// Playing the seeded test page with real input (puppeteer's mouse and keyboard on the
// canvas), guided by the page's probe: where the buttons are, where each box can be clicked.
import { probe, frames } from "./browser.mjs";

export const GameState = { NoGame: 0, Ready: 1, Running: 2, Over: 3 };

// Framebuffer pixels to the page's CSS pixels, wherever the page has put the canvas.
export async function cssPoint(page, [x, y]) {
  return page.evaluate(([fx, fy]) => {
    const canvas = document.getElementById("canvas");
    const rect = canvas.getBoundingClientRect();
    return [rect.left + (fx * rect.width) / canvas.width, rect.top + (fy * rect.height) / canvas.height];
  }, [x, y]);
}

export async function clickButton(page, text, button = "left") {
  const state = await probe(page);
  const found = state.buttons.find((b) => b.text === text);
  if (!found) {
    throw new Error(`no button "${text}" on screen "${state.screen}": ${state.buttons.map((b) => b.text)}`);
  }
  const [left, top, right, bottom] = found.rect;
  const [x, y] = await cssPoint(page, [(left + right) / 2, (top + bottom) / 2]);
  await page.mouse.move(x, y);
  await frames(page, 2);
  await page.mouse.click(x, y, { button, delay: 40 });
  await frames(page, 2);
}

// Every box, with a framebuffer pixel that picks it (null where none was found).
export async function boxes(page) {
  await page.evaluate(() => {
    window.Module.boxesWanted = true;
  });
  await page.waitForFunction(() => !window.Module.boxesWanted, { timeout: 20000 });
  return page.evaluate(() => window.Module.boxes);
}

export async function clickBox(page, pixel, button = "left") {
  const [x, y] = await cssPoint(page, pixel);
  await page.mouse.move(x, y);
  await frames(page, 2);
  await page.mouse.click(x, y, { button, delay: 40 });
  await frames(page, 2);
}

// Play, then Simple; the boxes then spread as far as they go (the Expand key held), so that
// every box shows between the others.
export async function startSimpleGame(page) {
  await clickButton(page, "Play");
  await clickButton(page, "Simple");
  await page.keyboard.down("z");
  await new Promise((resolve) => setTimeout(resolve, 2500));
  await page.keyboard.up("z");
  await frames(page, 2);
}

// Reveals every safe box and marks every bomb, with the mouse, until the game is over.
export async function playToTheEnd(page) {
  for (let step = 0; step < 400; ++step) {
    const state = await probe(page);
    if (state.gameState === GameState.Over) {
      return state;
    }
    const all = await boxes(page);
    const placed = state.gameState !== GameState.Ready;
    const safe = all.find((b) => b.pixel && !b.revealed && !b.marked && (!placed || !b.bomb));
    const bomb = placed && all.find((b) => b.pixel && b.bomb && !b.marked);
    if (safe) {
      await clickBox(page, safe.pixel, "left");
    } else if (bomb) {
      await clickBox(page, bomb.pixel, "right");
    } else {
      // Nothing to click from here: turn the camera a little with the keyboard.
      await page.keyboard.down("d");
      await new Promise((resolve) => setTimeout(resolve, 300));
      await page.keyboard.up("d");
    }
  }
  throw new Error("the game did not end");
}

// Play, then the named difficulty.
export async function startGame(page, difficulty) {
  await clickButton(page, "Play");
  await clickButton(page, difficulty);
}

// The boxes spread as far as they go (Z held), as in startSimpleGame.
export async function spreadBoxes(page) {
  await page.keyboard.down("z");
  await new Promise((resolve) => setTimeout(resolve, 2500));
  await page.keyboard.up("z");
  await frames(page, 2);
}

// Reveals safe boxes with the left button, the first clickable one in index order each time,
// until at least `count` boxes are revealed. Returns the framebuffer pixels clicked, in order,
// and the count revealed.
export async function revealAtLeast(page, count) {
  const clicks = [];
  for (let step = 0; step < 400; ++step) {
    const all = await boxes(page);
    const revealed = all.filter((b) => b.revealed).length;
    if (revealed >= count) {
      return { clicks, revealed };
    }
    const state = await probe(page);
    const placed = state.gameState !== GameState.Ready;
    const safe = all.find((b) => b.pixel && !b.revealed && !b.marked && (!placed || !b.bomb));
    if (!safe) {
      throw new Error(`no safe box to click with ${revealed} revealed`);
    }
    await clickBox(page, safe.pixel, "left");
    clicks.push(safe.pixel);
  }
  throw new Error("too many clicks");
}
