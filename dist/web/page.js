// The page around the game: it loads the game's script, fits the canvas to the place the page
// gives it, turns touches into the mouse events the desktop game gets, offers on-screen
// controls for what only keys reach on a touch screen, says when the browser cannot keep the
// player's options and records, and never leaves the player at a dead end (a file that does
// not arrive, a lost picture). It reaches the game only through Module (GameMainWeb.js).
"use strict";
(function () {
  const settings = window.quorvelPage;
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");
  const message = document.getElementById("message");
  const messageText = document.getElementById("message-text");
  const messageButton = document.getElementById("message-button");
  const storageLine = document.getElementById("storage-line");
  let started = false;
  let stopped = false;
  // The game's files have all arrived and its runtime is up (it may still wait for storage).
  let downloaded = false;

  // ---- Messages that end a dead end ----

  function showMessage(text, buttonText, action) {
    messageText.textContent = text;
    messageButton.textContent = buttonText;
    messageButton.disabled = false;
    messageButton.onclick = action;
    message.hidden = false;
    if (status.isConnected) {
      status.remove();
    }
  }

  // Before the game runs, a file that fails or stops arriving: Retry loads the page again.
  function loadingFailed() {
    if (started || stopped || downloaded) {
      return;
    }
    stopped = true;
    clearTimeout(stallTimer);
    showMessage("Quorvel could not download its files. Check the connection and try again.", "Retry",
      () => location.reload());
  }

  // Downloads report progress through setStatus; none for downloadStall milliseconds is a
  // stalled download.
  let stallTimer = null;
  function loadingAlive() {
    clearTimeout(stallTimer);
    if (!started && !stopped && !downloaded) {
      stallTimer = setTimeout(loadingFailed, settings.downloadStall);
    }
  }
  loadingAlive();
  // A script of the game that fails to run (the media's download tells onDownloadFailed).
  window.addEventListener("error", () => loadingFailed());

  // Runs then() once every save made so far has reached the browser's storage (or the
  // storage is known not to keep anything now: the page's kept copy then holds it).
  function whenSaved(then) {
    const storage = window.Module.storage;
    const wait = () => {
      if (!storage || (!storage.running && (storage.synced === storage.writes || !storage.keeping))) {
        then();
      } else {
        setTimeout(wait, 100);
      }
    };
    wait();
  }

  // Reloads once every save made so far has reached the browser's storage.
  function reloadWhenSaved() {
    messageButton.disabled = true;
    whenSaved(() => location.reload());
  }

  // The game sets its GL state and uploads its textures once, at its start, so a lost picture
  // comes back by a reload.
  canvas.addEventListener("webglcontextlost", (event) => {
    event.preventDefault();
    showMessage("The browser took the game's picture away. Reload to play on; your options and records are kept.",
      "Reload", reloadWhenSaved);
  });

  // ---- The game's module ----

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

  // ---- The canvas's size ----

  // The canvas follows its place on the page (the controls, the storage line, a rotation) and
  // the screen's pixel ratio, which changes with no resize when the window moves to another
  // screen or the page is zoomed. Browsers tell of a new ratio through the resolution media
  // query; not all of them do (Chromium's device emulation does not), so each page frame also
  // compares the ratio with the last one seen.
  function watchCanvasSize() {
    let ratio = window.devicePixelRatio;
    const fit = () => {
      ratio = window.devicePixelRatio;
      window.Module.fitCanvas();
    };
    new ResizeObserver(fit).observe(canvas);
    const watchQuery = () => {
      matchMedia("(resolution: " + window.devicePixelRatio + "dppx)").addEventListener("change", () => {
        fit();
        watchQuery();
      }, { once: true });
    };
    watchQuery();
    const watchFrames = () => {
      if (window.devicePixelRatio !== ratio) {
        fit();
      }
      requestAnimationFrame(watchFrames);
    };
    requestAnimationFrame(watchFrames);
    fit();
  }

  // ---- Installing and offline ----

  // The worker keeps the site for offline starts; where the browser has none (plain HTTP
  // away from this machine) the page plays all the same. A new build's worker waits while a
  // page of the old build is open (a reload keeps the page open all along), so once it has
  // installed the page says so in a line of its own, and Update waits for every save to
  // reach storage, lets the new worker take over and reloads: the page runs the old build or
  // the new one, never parts of both. When another tab updates first, this page is left
  // running the old build under the new worker, and its Update only reloads.
  const updateLine = document.getElementById("update-line");
  const updateButton = document.getElementById("update-button");
  let updating = false;
  function registerWorker() {
    if (!settings.worker || !("serviceWorker" in navigator)) {
      return;
    }
    navigator.serviceWorker.register(settings.worker).then((registration) => {
      const offer = () => {
        if (registration.waiting && navigator.serviceWorker.controller) {
          updateLine.hidden = false;
        }
      };
      offer();
      registration.addEventListener("updatefound", () => {
        const worker = registration.installing;
        if (worker) {
          worker.addEventListener("statechange", () => worker.state === "installed" && offer());
        }
      });
      updateButton.addEventListener("click", () => {
        if (updating) {
          return;
        }
        updating = true;
        updateButton.disabled = true;
        whenSaved(() => {
          if (registration.waiting) {
            registration.waiting.postMessage({ type: "update" });
          } else {
            location.reload();
          }
        });
      });
    }).catch(() => {});
    navigator.serviceWorker.addEventListener("controllerchange", () => {
      if (updating) {
        location.reload();
      } else {
        updateLine.hidden = false;
      }
    });
  }

  // ---- The mouse ----

  // The right button marks a box: no context menu over the game.
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  // A press keeps the pointer's events on the canvas until the release, even outside the
  // window, so every press and drag ends where it began.
  canvas.addEventListener("pointerdown", (event) => canvas.setPointerCapture(event.pointerId));
  // A release over anything else on the page still ends a press or drag begun on the canvas
  // (and only such a release: a click on the page's own buttons is none of the game's).
  window.addEventListener("mouseup", (event) => {
    if (event.target !== canvas && window.Module.mouseButtonHeld && window.Module.mouseButtonHeld(event.button)) {
      canvas.dispatchEvent(new MouseEvent("mouseup", event));
    }
  }, true);
  // Browsers start audio from a gesture, and count a touch only when it ends.
  window.addEventListener("pointerup", resumeAudio, true);

  function resumeAudio() {
    if (window.Module.resumeAudio) {
      window.Module.resumeAudio();
    }
  }

  // ---- Touch ----

  // Fingers on the canvas become what a mouse would do: a tap is one move of the cursor to
  // the finger and a left press and release there; a finger held still for holdTime is a right
  // click (mark or unmark), made when the time is reached; a finger moved past the game's drag
  // threshold drags with the button the Camera Drag Button option allows; two fingers pinching
  // zoom through the game's scroll handling. GLFW's own touch listeners never hear the
  // touches, and the browser sends no mouse events of its own for them.
  const holdTime = 500;
  // Finger spread, in CSS pixels, for one wheel notch of zoom.
  const pinchPixelsPerNotch = 40;
  const fingers = new Map();
  let gesture = null;

  function mouse(type, x, y, button) {
    canvas.dispatchEvent(new MouseEvent(type, {
      clientX: x, clientY: y, button: button || 0, bubbles: true, cancelable: true, view: window,
    }));
  }

  function game(name, fallback) {
    const exported = window.Module["_" + name];
    return started && exported ? exported() : fallback;
  }

  // Whether the finger has travelled farther than the game's drag threshold, which is in the
  // canvas's pixels, on either axis.
  function pastThreshold(g, x, y) {
    const rect = canvas.getBoundingClientRect();
    const scale = rect.width > 0 ? canvas.width / rect.width : 1;
    const threshold = game("quorvelDragThreshold", 25);
    return Math.abs(x - g.startX) * scale > threshold || Math.abs(y - g.startY) * scale > threshold;
  }

  function spread() {
    const [a, b] = [...fingers.values()];
    return Math.hypot(a.x - b.x, a.y - b.y);
  }

  function cancelPending() {
    if (gesture && gesture.timer) {
      clearTimeout(gesture.timer);
      gesture.timer = null;
    }
  }

  function endDrag() {
    if (gesture && gesture.kind === "drag") {
      mouse("mouseup", gesture.lastX, gesture.lastY, gesture.button);
    }
  }

  // The hold time is measured between the events' own time stamps: on a busy page the timer
  // may run while the lifting finger's event still waits, so the timer only looks again at the
  // next page frame, before which the browser hands the page the input that has arrived.
  function holdTimeReached() {
    requestAnimationFrame(hold);
  }

  function hold() {
    if (!gesture || gesture.kind !== "pending") {
      return;
    }
    gesture.timer = null;
    gesture.kind = "done";
    mouse("mousemove", gesture.startX, gesture.startY);
    mouse("mousedown", gesture.startX, gesture.startY, 2);
    mouse("mouseup", gesture.startX, gesture.startY, 2);
    if (navigator.vibrate) {
      navigator.vibrate(30);
    }
  }

  function touchStart(event) {
    for (const touch of event.changedTouches) {
      fingers.set(touch.identifier, { x: touch.clientX, y: touch.clientY });
    }
    if (fingers.size === 1 && !gesture) {
      const touch = event.changedTouches[0];
      gesture = {
        kind: "pending", id: touch.identifier, startX: touch.clientX, startY: touch.clientY,
        lastX: touch.clientX, lastY: touch.clientY, timer: setTimeout(holdTimeReached, holdTime), button: 0,
        distance: 0, startStamp: event.timeStamp,
      };
    } else if (fingers.size >= 2 && (!gesture || gesture.kind !== "pinch")) {
      // A second finger cancels a tap or hold on its way and ends a drag: it pinches. Two
      // fingers may also land in one event.
      cancelPending();
      endDrag();
      if (!gesture) {
        gesture = { kind: "pinch", id: event.changedTouches[0].identifier, timer: null, distance: 0 };
      }
      gesture.kind = "pinch";
      gesture.distance = spread();
    }
  }

  function touchMove(event) {
    for (const touch of event.changedTouches) {
      if (fingers.has(touch.identifier)) {
        fingers.set(touch.identifier, { x: touch.clientX, y: touch.clientY });
      }
    }
    if (!gesture) {
      return;
    }
    if (gesture.kind === "pinch") {
      if (fingers.size >= 2) {
        const distance = spread();
        const notches = (distance - gesture.distance) / pinchPixelsPerNotch;
        gesture.distance = distance;
        if (notches !== 0 && started) {
          window.Module._quorvelZoom(notches);
        }
      }
      return;
    }
    const finger = fingers.get(gesture.id);
    if (!finger) {
      return;
    }
    if (gesture.kind === "pending" && pastThreshold(gesture, finger.x, finger.y)) {
      cancelPending();
      // Left for Left Button and Both, right for Right Button; with None a finger, like the
      // mouse, turns nothing.
      const dragButton = game("quorvelCameraDragButton", 2);
      if (dragButton === 3) {
        gesture.kind = "done";
        return;
      }
      gesture.kind = "drag";
      gesture.button = dragButton === 1 ? 2 : 0;
      mouse("mousemove", gesture.startX, gesture.startY);
      mouse("mousedown", gesture.startX, gesture.startY, gesture.button);
    }
    if (gesture.kind === "drag") {
      gesture.lastX = finger.x;
      gesture.lastY = finger.y;
      mouse("mousemove", finger.x, finger.y);
    }
  }

  function touchEnd(event) {
    const cancelled = event.type === "touchcancel";
    for (const touch of event.changedTouches) {
      fingers.delete(touch.identifier);
      if (!gesture || touch.identifier !== gesture.id) {
        continue;
      }
      if (gesture.kind === "pending") {
        cancelPending();
        if (cancelled) {
          gesture.kind = "done";
        } else if (event.timeStamp - gesture.startStamp >= holdTime) {
          hold();
        } else {
          gesture.kind = "done";
          mouse("mousemove", gesture.startX, gesture.startY);
          mouse("mousedown", gesture.startX, gesture.startY, 0);
          mouse("mouseup", gesture.startX, gesture.startY, 0);
        }
      } else if (gesture.kind === "drag") {
        endDrag();
        gesture.kind = "done";
      }
    }
    if (gesture && gesture.kind === "pinch" && fingers.size < 2) {
      gesture.kind = "done";
    }
    if (fingers.size === 0) {
      gesture = null;
    }
    if (!cancelled) {
      resumeAudio();
    }
  }

  const touchHandlers = { touchstart: touchStart, touchmove: touchMove, touchend: touchEnd, touchcancel: touchEnd };
  for (const [type, handler] of Object.entries(touchHandlers)) {
    // On the window, capturing: the canvas's own listeners (GLFW's) never hear the touch.
    // Not passive: preventDefault keeps the browser from sending mouse events of its own.
    window.addEventListener(type, (event) => {
      if (event.target !== canvas) {
        return;
      }
      event.stopPropagation();
      event.preventDefault();
      handler(event);
    }, { capture: true, passive: false });
  }
  // A gesture does not survive the page losing focus (the game lets go of its buttons then).
  window.addEventListener("blur", () => {
    cancelPending();
    if (gesture) {
      gesture.kind = "done";
    }
  });

  // ---- Controls for what only keys reach ----

  // Each control sends the game its key as the keyboard does: pressed while the finger is
  // down, released when it lifts.
  const controls = document.getElementById("controls");
  for (const button of controls.querySelectorAll("button[data-key]")) {
    const keyCode = Number(button.dataset.key);
    let pointer = null;
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      if (pointer !== null || !started) {
        return;
      }
      pointer = event.pointerId;
      button.setPointerCapture(pointer);
      button.classList.add("held");
      window.Module.sendKey(keyCode, true);
    });
    const release = (event) => {
      if (pointer === null || event.pointerId !== pointer) {
        return;
      }
      pointer = null;
      button.classList.remove("held");
      window.Module.sendKey(keyCode, false);
    };
    button.addEventListener("pointerup", release);
    button.addEventListener("pointercancel", release);
    button.addEventListener("lostpointercapture", release);
  }
  controls.addEventListener("contextmenu", (event) => event.preventDefault());

  // More: the six views, and the roll where the camera is Free.
  const more = document.getElementById("more");
  const moreButton = document.getElementById("more-button");
  let rollWatch = null;
  function showRoll() {
    const free = game("quorvelCameraFree", 0) === 1;
    for (const roll of more.querySelectorAll("[data-free-camera]")) {
      roll.hidden = !free;
    }
  }
  moreButton.addEventListener("click", () => {
    more.hidden = !more.hidden;
    moreButton.setAttribute("aria-expanded", String(!more.hidden));
    clearInterval(rollWatch);
    if (!more.hidden) {
      showRoll();
      rollWatch = setInterval(showRoll, 500);
    }
  });
})();
