// Numbers to open around on the seeded Simple board: which revealed number can have every
// bomb beside it marked where the bomb shows, with a box left to open, and marking them.
import assert from "node:assert/strict";
import { boxes, cssPoint } from "./player.mjs";

// The face neighbours of a box of a Simple (4 x 4 x 4) board.
export function neighbours(index, size = 4) {
  const x = index % size;
  const y = Math.floor(index / size) % size;
  const z = Math.floor(index / (size * size));
  const found = [];
  for (const [dx, dy, dz] of [[-1, 0, 0], [1, 0, 0], [0, -1, 0], [0, 1, 0], [0, 0, -1], [0, 0, 1]]) {
    const [a, b, c] = [x + dx, y + dy, z + dz];
    if (a >= 0 && a < size && b >= 0 && b < size && c >= 0 && c < size) {
      found.push(a + size * (b + size * c));
    }
  }
  return found;
}

// A revealed number that shows, whose bombs all show or are marked already, and that has a
// closed safe neighbour to open; none of the indices in `used`.
export function openableNumber(all, used = []) {
  for (const [index, box] of all.entries()) {
    if (!box.revealed || box.bombNeighbours === 0 || !box.numberPixel || used.includes(index)) {
      continue;
    }
    const around = neighbours(index);
    const bombs = around.filter((j) => all[j].bomb);
    const closed = around.filter((j) => !all[j].bomb && !all[j].revealed && !all[j].marked);
    if (closed.length > 0 && bombs.every((j) => all[j].marked || all[j].pixel)
        && around.every((j) => all[j].bomb || !all[j].marked)) {
      return { index, bombs, closed };
    }
  }
  return null;
}

// Marks every bomb beside the number with mark(page, cssPoint); returns the boxes then.
export async function markBombsOf(page, number, mark) {
  for (const bomb of number.bombs) {
    const all = await boxes(page);
    if (!all[bomb].marked) {
      await mark(page, await cssPoint(page, all[bomb].pixel));
    }
  }
  const all = await boxes(page);
  assert.ok(number.bombs.every((j) => all[j].marked), `the bombs ${number.bombs} beside ${number.index} marked`);
  assert.ok(all[number.index].numberPixel, `number ${number.index} still shows once its bombs are marked`);
  return all;
}
