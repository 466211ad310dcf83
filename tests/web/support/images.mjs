// Comparing the page's screenshots with the desktop game's, with ImageMagick.
import { execFileSync } from "node:child_process";

// Pixels of a and b differing by more than fuzz (ImageMagick's -fuzz, such as "1%").
export function differingPixels(a, b, fuzz) {
  try {
    execFileSync("compare", ["-fuzz", fuzz, "-metric", "AE", a, b, "null:"], { stdio: ["ignore", "ignore", "pipe"] });
    return 0;
  } catch (error) {
    const count = Number(String(error.stderr).trim().split(/\s/)[0]);
    if (!Number.isFinite(count)) {
      throw error;
    }
    return count;
  }
}

// Copies of the shots (name-masked.png beside each) with the rectangle (ImageMagick's -draw,
// such as "rectangle 0,0 10,10") painted black and the alpha channel dropped.
export function maskedCopies(shots, rectangle) {
  return shots.map((shot) => {
    const out = shot.replace(/\.png$/, "-masked.png");
    execFileSync("convert", [shot, "-alpha", "off", "-fill", "black", "-draw", rectangle, out]);
    return out;
  });
}
