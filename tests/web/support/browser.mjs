// What the page tests share: a static server for a site folder on 127.0.0.1, headless
// Chromium (Debian's, on SwiftShader's WebGL) driven by puppeteer-core, and the page opened
// with its sounds counted, its errors and its requests recorded.
import { createServer } from "node:http";
import { readFile, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after } from "node:test";
import puppeteer from "puppeteer-core";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// Serves folder on a free port of 127.0.0.1 until close() (which also ends open connections,
// as a stopped server would).
export async function serve(folder) {
  const server = createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = path.join(folder, name.endsWith("/") ? name + "index.html" : name);
    if (!file.startsWith(folder + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    url,
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

// A headless Chromium with its own profile folder (IndexedDB lives there); the same folder
// given again is the same browser profile after a restart. extraArgs go to Chromium.
export async function launch(profile, extraArgs = []) {
  return puppeteer.launch({
    executablePath: process.env.QUORVEL_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    args: [
      "--no-sandbox",
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
      "--no-first-run",
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      ...extraArgs,
    ],
  });
}

export async function temporaryFolder(prefix) {
  const folder = await mkdtemp(path.join(tmpdir(), prefix));
  return { folder, remove: () => rm(folder, { recursive: true, force: true }) };
}

// Opens the game at url in a new tab of browser and waits until the game has drawn.
// Returns the page with page.problems (page errors, console errors, failed requests and any
// request outside the site), page.warnings (console warnings) and the count of WebAudio
// sources started (soundStarts()). device, when given, is a device to emulate (a phone with
// touch) in place of the viewport. beforeLoad, when given, runs in the page before any of
// its own scripts (each function of it, given in order, through evaluateOnNewDocument).
export async function openGame(browser, url, viewport = { width: 640, height: 640, deviceScaleFactor: 1 }, device = null,
                               beforeLoad = []) {
  const page = await preparePage(browser, url, viewport, device);
  for (const script of [beforeLoad].flat()) {
    await page.evaluateOnNewDocument(script);
  }
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => window.Module && window.Module.started, { timeout: 60000 });
  await frames(page, 3);
  return page;
}

// A new tab with the recorders openGame describes, for the site at url, not yet there.
export async function preparePage(browser, url, viewport = { width: 640, height: 640, deviceScaleFactor: 1 }, device = null) {
  const page = await browser.newPage();
  page.problems = [];
  page.on("pageerror", (error) => page.problems.push(`page error: ${error.message}`));
  page.warnings = [];
  page.on("console", (message) => {
    if (message.type() === "error") {
      page.problems.push(`console error: ${message.text()}`);
    } else if (message.type() === "warn" || message.type() === "warning") {
      page.warnings.push(message.text());
    }
  });
  const origin = new URL(url).origin;
  page.on("request", (request) => {
    if (!request.url().startsWith(origin + "/")) {
      page.problems.push(`request outside the site: ${request.url()}`);
    }
  });
  page.on("requestfailed", (request) => page.problems.push(`request failed: ${request.url()}`));
  page.on("response", (response) => {
    if (response.status() >= 400) {
      page.problems.push(`HTTP ${response.status()}: ${response.url()}`);
    }
  });
  await page.evaluateOnNewDocument(() => {
    window.soundStarts = 0;
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      window.soundStarts++;
      return start.apply(this, args);
    };
  });
  if (device) {
    await page.emulate(device);
  } else {
    await page.setViewport(viewport);
  }
  page.soundStarts = () => page.evaluate(() => window.soundStarts);
  return page;
}

// Waits until the page has shown n more frames.
export async function frames(page, n = 2) {
  await page.evaluate(
    (count) =>
      new Promise((resolve) => {
        const step = () => (--count <= 0 ? resolve() : requestAnimationFrame(step));
        requestAnimationFrame(step);
      }),
    n,
  );
}

// Waits until every write of data.bin made so far has reached IndexedDB.
export async function storageSettled(page, atLeastWrites = 1) {
  await page.waitForFunction(
    (writes) => {
      const storage = window.Module.storage;
      return storage.writes >= writes && storage.synced === storage.writes && !storage.running;
    },
    { timeout: 30000 },
    atLeastWrites,
  );
}

export async function storageWrites(page) {
  return page.evaluate(() => window.Module.storage.writes);
}

// The seeded test page's probe, after the game has finished frames past the current one.
export async function probe(page) {
  await frames(page, 2);
  return page.evaluate(() => window.Module.probe);
}

export async function canvasShot(page, file) {
  const canvas = await page.$("#canvas");
  return canvas.screenshot(file ? { path: file } : {});
}

// A server for the site under test, a browser on a profile of its own and the seeded page's
// address, for one test (body gets { url, browser }); all of it goes when body ends.
export async function withBrowser(prefix, body, { seed = 7, args = [] } = {}) {
  const server = await serve(process.env.QUORVEL_TEST_SITE_DIR);
  const profile = await temporaryFolder(prefix);
  const browser = await launch(profile.folder, args);
  try {
    await body({ url: `${server.url}?seed=${seed}`, browser });
  } finally {
    await browser.close();
    await server.close();
    await profile.remove();
  }
}

// One browser for the tests of a file that need no flags of their own, started at the first
// call of the function returned: each call gets a fresh context of it (its own storage) and
// the server's address, which saves a launch per test. The browser goes when the file's
// tests end.
export function sharedBrowser(prefix) {
  let shared = null;
  after(async () => {
    if (shared) {
      await shared.browser.close();
      await shared.server.close();
      await shared.profile.remove();
    }
  });
  return async () => {
    if (!shared) {
      const server = await serve(process.env.QUORVEL_TEST_SITE_DIR);
      const profile = await temporaryFolder(prefix);
      shared = { server, profile, browser: await launch(profile.folder) };
    }
    return { context: await shared.browser.createBrowserContext(), origin: shared.server.url };
  };
}
