// The page-side half of the game's browser platform (GameMainWeb.cpp, StorageWeb.cpp): runs
// inside the game's script, beside emscripten's FS, Browser, GLFW and OpenAL. The page around
// it (src/platform/web/page/) reaches the game only through what is set on Module here and
// by the data folder's store (page/DataStore.js, joined to this file as the next --pre-js).

// The game's media: quorvel.data holds every file of Resources/ (scripts/web-media.mjs packs
// them: name length, name, size, bytes, the whole gzip-compressed). It is downloaded before
// the game's runtime starts, with its progress told to the page (setStatus, as emscripten's
// own downloads tell it), unpacked by the browser's DecompressionStream and written into
// the game's resources folder (facts.resourcesFolder) of the page's file system, where the
// game reads its media as on the desktop.
// A download that fails is told to the page (onDownloadFailed); one that stalls, the page
// notices from the progress that stops.
Module["preRun"] = [].concat(Module["preRun"] || [], () => {
  addRunDependency("quorvel media");
  const status = (text) => Module["setStatus"] && Module["setStatus"](text);
  const failed = (error) => {
    if (Module["onDownloadFailed"]) {
      Module["onDownloadFailed"](error);
    }
  };
  const unpack = (bytes) => {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const names = new TextDecoder();
    FS.createPath("/", facts.resourcesFolder, true, true);
    for (let at = 0; at < bytes.length;) {
      const nameLength = view.getUint32(at, true);
      const name = names.decode(bytes.subarray(at + 4, at + 4 + nameLength));
      const size = view.getUint32(at + 4 + nameLength, true);
      const start = at + 8 + nameLength;
      if (start + size > bytes.length) {
        throw new Error("quorvel.data is cut short");
      }
      FS.writeFile(facts.resourcesFolder + name, bytes.subarray(start, start + size));
      at = start + size;
    }
  };
  status("Downloading data...");
  fetch(locateFile("quorvel.data")).then((response) => {
    if (!response.ok) {
      throw new Error(response.status + " " + response.statusText + " : " + response.url);
    }
    const total = Number(response.headers.get("Content-Length")) || 0;
    const reader = response.body.getReader();
    const chunks = [];
    let loaded = 0;
    const next = () => reader.read().then((part) => {
      if (part.done) {
        return new Blob(chunks);
      }
      chunks.push(part.value);
      loaded += part.value.length;
      status("Downloading data... (" + loaded + "/" + Math.max(total, loaded) + ")");
      return next();
    });
    return next();
  }).then((packed) => new Response(packed.stream().pipeThrough(new DecompressionStream("gzip"))).arrayBuffer())
    .then((unpacked) => {
      unpack(new Uint8Array(unpacked));
      removeRunDependency("quorvel media");
    })
    .catch(failed);
});

// The canvas's backing store at its CSS size times the screen's pixel ratio, so the game
// draws one pixel per screen pixel; GLFW hears of a new size and calls the game's size
// callbacks.
Module["fitCanvas"] = () => {
  const canvas = Module["canvas"];
  const rect = canvas.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(rect.width * ratio));
  const height = Math.max(1, Math.round(rect.height * ratio));
  if (canvas.width !== width || canvas.height !== height) {
    if (document.fullscreenElement && GLFW.active) {
      // In full screen GLFW's own resize handling takes the whole screen's size in CSS pixels
      // for the canvas; the page's controls share the screen, so the game is told this size.
      Browser.setCanvasSize(width, height, true);
      GLFW.active.width = width;
      GLFW.active.height = height;
      GLFW.onWindowSizeChanged();
      GLFW.onFramebufferSizeChanged();
    } else {
      Browser.setCanvasSize(width, height);
    }
  }
};

// A key as the keyboard gives it to GLFW (the page's key code, pressed or released).
Module["sendKey"] = (keyCode, pressed) => {
  GLFW.onKeyChanged(keyCode, pressed ? 1 : 0);
};

// Resumes the game's audio: browsers start it only from a user gesture, and a touch counts
// as one when the finger lifts, not when it lands.
Module["resumeAudio"] = () => {
  if (typeof AL === "undefined" || !AL.contexts) {
    return;
  }
  for (const id in AL.contexts) {
    const context = AL.contexts[id];
    if (context && context.audioCtx && context.audioCtx.state === "suspended") {
      context.audioCtx.resume();
    }
  }
};

// Whether GLFW holds the page's mouse button down (0 left, 1 middle, 2 right).
Module["mouseButtonHeld"] = (pageButton) => {
  // GLFW numbers the buttons left, right, middle.
  const button = [0, 2, 1][pageButton];
  return !!GLFW.active && button !== undefined && (GLFW.active.buttons & (1 << button)) !== 0;
};

// Lets go of every mouse button GLFW holds down, through GLFW's own release handling, at the
// pointer's last place.
Module["releaseMouseButtons"] = () => {
  if (!GLFW.active) {
    return;
  }
  const canvas = Module["canvas"];
  const rect = canvas.getBoundingClientRect();
  // GLFW numbers the buttons left, right, middle; the page left, middle, right.
  const pageButtons = [0, 2, 1];
  for (let button = 0; button < 3; ++button) {
    if (GLFW.active.buttons & (1 << button)) {
      canvas.dispatchEvent(new MouseEvent("mouseup", {
        button: pageButtons[button],
        clientX: rect.left + (Browser.mouseX * rect.width) / canvas.width,
        clientY: rect.top + (Browser.mouseY * rect.height) / canvas.height,
      }));
    }
  }
};
