// The game's module: the hooks the game's script calls (download progress, start, abort,
// storage), then the game's script itself, loaded once every part above is in place.

window.Module = {
  canvas: canvas,
  storageOpenTimeout: settings.storageOpen,
  // Download progress, as emscripten reports it ("Downloading data... (done/total)").
  setStatus: (text) => {
    if (!started && !stopped) {
      loadingAlive();
      status.textContent = text ? "Loading Quorvel… " + text.replace(/^[^(]*/, "") : "Loading Quorvel…";
    }
  },
  // Every file has arrived: what follows is no download any more.
  onRuntimeInitialized: () => {
    downloaded = true;
    clearTimeout(stallTimer);
  },
  // Called by the game once its window is up and the first page frame is on its way.
  onGameStarted: () => {
    started = true;
    window.Module.started = true;
    clearTimeout(stallTimer);
    status.remove();
    canvas.focus();
    watchCanvasSize();
    registerWorker();
  },
  onAbort: (what) => {
    if (!started) {
      loadingFailed();
    } else {
      showMessage("Quorvel stopped (" + what + ").", "Reload", reloadWhenSaved);
    }
  },
  // The media did not arrive (an error, or a browser that cannot unpack them).
  onDownloadFailed: () => loadingFailed(),
  onStorageChange: (keeping) => {
    storageLine.hidden = keeping;
  },
  printErr: (text) => console.warn(text),
  print: (text) => console.log(text),
};

const script = document.createElement("script");
script.src = settings.script;
script.onerror = loadingFailed;
document.body.appendChild(script);
