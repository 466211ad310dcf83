// The page's cost per frame in headless Chromium at 640 x 640, on the seeded test page: the
// main menu, a fresh Complex game as it starts and with its boxes spread as far as they go,
// and that game with about 200 boxes revealed (labels and outlines showing; the home view
// reaches only about 100, so the late game is played spread). For each scene:
// - main-thread CPU per frame: the thread time of the page's animation-frame callbacks
//   (FireAnimationFrame in a devtools.timeline trace), which hold the whole of the game's
//   frame: its WebAssembly, the GL calls' script and WebGL's own work on the main thread.
//   The seeded page's probe (a few lines of JSON per frame) is part of it in every scene.
// - draws, WebGL calls and bytes of buffer uploads per frame: the WebGL context's methods
//   wrapped in the page while it is counted, and only then (the CPU is traced without them).
// A benchmark: it prints a table and asserts nothing about speed.
// Usage: node bench/web/bench.mjs <test site folder>
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serve, launch, openGame, temporaryFolder, frames, probe } from "../../tests/web/support/browser.mjs";
import { startGame, spreadBoxes, revealAtLeast } from "../../tests/web/support/player.mjs";

const site = path.resolve(process.argv[2] ?? path.join(path.dirname(fileURLToPath(import.meta.url)),
  "../../build-web/game/test-site"));
const seed = 11;
const tracedSeconds = 4;
const countedFrames = 60;

async function mainThreadPerFrame(page) {
  await frames(page, 10);
  await page.tracing.start({ categories: ["devtools.timeline"] });
  await new Promise((resolve) => setTimeout(resolve, tracedSeconds * 1000));
  const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString());
  // The page's renderer main thread runs the game's frames (emscripten's main loop runner);
  // every animation-frame callback there counts (the page's own script has one too).
  const calls = trace.traceEvents.filter((e) => e.name === "FunctionCall" && e.ph === "X" &&
    e.args?.data?.functionName === "Browser_mainLoop_runner");
  const thread = calls.length > 0 ? `${calls[0].pid}:${calls[0].tid}` : "";
  const callbacks = trace.traceEvents.filter((e) => e.name === "FireAnimationFrame" && e.ph === "X" &&
    `${e.pid}:${e.tid}` === thread);
  const cpu = (e) => (e.tdur ?? e.dur) / 1000;
  const gameFrames = callbacks.filter((e) => calls.some((c) => c.ts >= e.ts && c.ts <= e.ts + e.dur));
  const perGameFrame = gameFrames.map(cpu).sort((a, b) => a - b);
  const total = callbacks.reduce((sum, e) => sum + cpu(e), 0);
  return {
    frames: gameFrames.length,
    cpu: total / Math.max(gameFrames.length, 1),
    median: perGameFrame[Math.floor(perGameFrame.length / 2)] ?? 0,
  };
}

async function glPerFrame(page) {
  await page.evaluate(() => {
    const counts = { calls: 0, draws: 0, bytes: 0 };
    const wrapped = [];
    for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
      if (!type) {
        continue;
      }
      const proto = type.prototype;
      for (const name of Object.getOwnPropertyNames(proto)) {
        const descriptor = Object.getOwnPropertyDescriptor(proto, name);
        if (typeof descriptor.value !== "function" || name === "constructor") {
          continue;
        }
        const original = descriptor.value;
        const draw = name.startsWith("draw");
        const upload = name === "bufferData" || name === "bufferSubData";
        proto[name] = function (...args) {
          counts.calls++;
          if (draw) {
            counts.draws++;
          }
          if (upload) {
            const data = name === "bufferData" ? args[1] : args[2];
            counts.bytes += data && data.byteLength !== undefined ? data.byteLength : 0;
          }
          return original.apply(this, args);
        };
        wrapped.push([proto, name, original]);
      }
    }
    window.glCounts = counts;
    window.glUnwrap = () => {
      for (const [proto, name, original] of wrapped) {
        proto[name] = original;
      }
    };
  });
  await probe(page);
  const first = await page.evaluate(() => {
    window.glCounts.calls = window.glCounts.draws = window.glCounts.bytes = 0;
    return window.Module.probe.frames;
  });
  await frames(page, countedFrames);
  const { counts, last } = await page.evaluate(() => {
    const result = { counts: { ...window.glCounts }, last: window.Module.probe.frames };
    window.glUnwrap();
    return result;
  });
  const n = last - first;
  return { calls: counts.calls / n, draws: counts.draws / n, bytes: counts.bytes / n };
}

async function measure(page, name, extra = "") {
  const cpu = await mainThreadPerFrame(page);
  const gl = await glPerFrame(page);
  return { name, extra, ...cpu, ...gl };
}

const server = await serve(site);
const profile = await temporaryFolder("quorvel-bench-web-");
const browser = await launch(profile.folder);
const rows = [];
try {
  const page = await openGame(browser, `${server.url}?seed=${seed}`);
  // The pointer rests on the corner of the canvas, over the background.
  await page.mouse.move(1, 1);
  rows.push(await measure(page, "main menu"));
  await startGame(page, "Complex");
  await page.mouse.move(1, 1);
  rows.push(await measure(page, "Complex, fresh (home view)"));
  await page.mouse.move(320, 320);
  await spreadBoxes(page);
  await page.mouse.move(1, 1);
  rows.push(await measure(page, "Complex, fresh, spread"));
  const { revealed } = await revealAtLeast(page, 200);
  await page.mouse.move(1, 1);
  await frames(page, 5);
  rows.push(await measure(page, `Complex, spread, ${revealed} boxes revealed`));
  if (page.problems.length > 0) {
    console.log("page problems:", page.problems);
  }
} finally {
  await browser.close();
  await server.close();
  await profile.remove();
}

const fresh = rows[1].cpu;
const freshSpread = rows[2].cpu;
const lines = [
  "| scene | main-thread CPU per frame (mean / median) | × fresh Complex (home view / spread) | draws per frame | " +
    "WebGL calls per frame | uploads per frame |",
  "|---|---|---|---|---|---|",
  ...rows.map((r) =>
    `| ${r.name} | ${r.cpu.toFixed(2)} / ${r.median.toFixed(2)} ms | ${(r.cpu / fresh).toFixed(1)} × / ` +
    `${(r.cpu / freshSpread).toFixed(1)} × | ${Math.round(r.draws)} | ${Math.round(r.calls)} | ` +
    `${(r.bytes / 1024).toFixed(0)} KB |`),
];
console.log(`Headless Chromium (SwiftShader WebGL), 640 × 640, seeded page (seed ${seed}); ` +
  `CPU from ${tracedSeconds} s of trace per scene (${rows.map((r) => r.frames).join(", ")} frames), ` +
  `calls counted over ${countedFrames} frames.`);
console.log(lines.join("\n"));
