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

  // Reloads once every save made so far has reached the browser's storage. When one has not
  // (a copy failed, or the storage keeps nothing now), one more copy is tried first, and the
  // page reloads once it has ended, landed or not.
  function reloadWhenSaved() {
    messageButton.disabled = true;
    const storage = window.Module.storage;
    let tried = false;
    const wait = () => {
      if (storage && storage.running) {
        setTimeout(wait, 100);
      } else if (storage && !tried && !everySaveStored()) {
        tried = true;
        storage.sync();
        setTimeout(wait, 100);
      } else {
        location.reload();
      }
    };
    wait();
  }

  // Whether every save of this page has reached the browser's storage: none waits or runs,
  // the last copy landed, and no option or record differs from what landed.
  function everySaveStored() {
    const storage = window.Module.storage;
    return !!storage && !storage.running && storage.synced === storage.writes && (atStake() & 3) === 0;
  }

  // What a reload would cost now, as the game tells it (quorvelAtStake): bit 0 an option
  // change, bit 1 a best time, neither yet in the browser's storage; bit 2 the game under way.
  function atStake() {
    return game("quorvelAtStake", 0);
  }

  // ---- A lost picture ----

  // Phones take WebGL contexts away when the browser is in the background or short of memory.
  // The page asks for the context back (preventDefault) and says in its own line that the
  // picture is gone; the game plays on meanwhile (its frames draw nothing). When the browser
  // gives a new context, the game makes its GL state and textures again and its picture comes
  // back where the play is, and the line goes. Only when none comes within pictureWait of the
  // page being seen, or the remaking fails, is Reload offered, saying truthfully what a reload
  // keeps and loses.
  const pictureWait = 5000;
  const pictureLine = document.getElementById("picture-line");
  let pictureTimer = null;
  let pictureMessage = null;
  // Whether the browser gave a context back that the game could not draw with.
  let pictureFault = false;

  // Whether the picture is gone and no new context has come yet.
  let pictureGone = false;

  // The wait counts only while the page is seen: a phone gives a context back when the page
  // is in front again, however long it was in the background.
  function waitForPicture() {
    clearTimeout(pictureTimer);
    pictureTimer = null;
    if (pictureGone && document.visibilityState !== "hidden") {
      pictureTimer = setTimeout(pictureFailed, pictureWait);
    }
  }
  document.addEventListener("visibilitychange", waitForPicture);

  canvas.addEventListener("webglcontextlost", (event) => {
    event.preventDefault();
    pictureGone = true;
    pictureLine.hidden = false;
    waitForPicture();
  });

  canvas.addEventListener("webglcontextrestored", () => {
    pictureGone = false;
    waitForPicture();
    const remade = !started || game("quorvelRemakePicture", 1) === 1;
    if (!remade) {
      pictureFault = true;
      pictureFailed();
      return;
    }
    pictureFault = false;
    pictureLine.hidden = true;
    // A context given back after Reload was offered still brings the game back, unless the
    // player has already asked for the reload.
    if (pictureMessage && !messageButton.disabled) {
      clearInterval(pictureMessage);
      pictureMessage = null;
      message.hidden = true;
    }
  });

  function pictureFailed() {
    pictureGone = false;
    waitForPicture();
    pictureLine.hidden = true;
    if (pictureMessage || !message.hidden) {
      return;
    }
    showMessage(pictureLostText(), "Reload", reloadWhenSaved);
    // The text follows the storage: a copy on its way may land while the message shows.
    pictureMessage = setInterval(() => {
      if (!messageButton.disabled) {
        messageText.textContent = pictureLostText();
      }
    }, 250);
  }

  function pictureLostText() {
    const stake = atStake();
    const playing = (stake & 4) !== 0;
    let text = pictureFault ?
      "The browser took the game's picture away, and the game could not make it again. Reload to play on" :
      "The browser took the game's picture away and has not given it back. Reload to play on";
    if (everySaveStored()) {
      text += playing ? ": your options and records are kept, the game under way is not." :
        ": your options and records are kept.";
      return text;
    }
    let unsaved = "your latest option changes";
    if ((stake & 3) === 2) {
      unsaved = "your new best time";
    } else if ((stake & 3) === 3) {
      unsaved = "your latest option changes and your new best time";
    }
    const storage = window.Module.storage;
    if (!storage || (stake & 3) === 0) {
      unsaved = "your latest changes";
    }
    text += ". The browser has not kept " + unsaved + ": Reload tries once more to store them, " +
      "and what it cannot store is lost" + (playing ? ", as is the game under way." : ".");
    return text;
  }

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
  // The middle button opens around a number: no autoscroll and no paste of the browser's own.
  for (const type of ["mousedown", "mouseup", "auxclick"]) {
    canvas.addEventListener(type, (event) => {
      if (event.button === 1 && event.cancelable) {
        event.preventDefault();
      }
    });
  }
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

  // ---- The page's own choices ----

  // Kept in the page's own storage, never in the game's data.bin. A browser that keeps no
  // local storage (some private modes) plays with the defaults.
  const choices = {
    tapMarks: { key: "quorvel.tapMarks", value: false },
    vibration: { key: "quorvel.vibration", value: true },
  };
  for (const choice of Object.values(choices)) {
    try {
      const stored = localStorage.getItem(choice.key);
      if (stored === "on" || stored === "off") {
        choice.value = stored === "on";
      }
    } catch (refused) {
      // The default stands.
    }
  }

  function setChoice(name, value) {
    choices[name].value = value;
    try {
      localStorage.setItem(choices[name].key, value ? "on" : "off");
    } catch (refused) {
      // Kept for this visit only.
    }
  }

  // ---- Touch ----

  // Fingers on the canvas become what a mouse would do: a tap is one move of the cursor to
  // the finger and a left press and release there; a finger held still for holdTime is a right
  // click (mark or unmark), made when the time is reached; with "Tap marks" on the two swap.
  // A tap on a number whose marks equal it, with a box left to open around it, is the middle
  // button there (open around the number), whichever way "Tap marks" is. A finger moved past
  // the game's drag threshold drags with the button the Camera Drag Button option allows; two
  // fingers pinching zoom through the game's scroll handling. GLFW's own touch listeners never
  // hear the touches, and the browser sends no mouse events of its own for them.
  const holdTime = 500;
  // Finger spread, in CSS pixels, for one wheel notch of zoom.
  const pinchPixelsPerNotch = 40;
  // How many page frames a tap waits at most for the game to aim its ray at the finger.
  const tapFrames = 6;
  // The fingers on the canvas, rebuilt from each touch event's own list of the touches down,
  // so that a touch whose end never came (a rotation mid-drag) drops out at the next event.
  let fingers = new Map();
  // Touches that landed outside the canvas's picture (the browser's touch adjustment may give
  // the canvas a touch a few pixels beside it): the game hears nothing of them.
  const outside = new Set();
  let gesture = null;
  // A tap whose cursor move has gone to the game, waiting for the frame that aims the ray.
  let waitingTap = null;

  const buttons = { left: 0, middle: 1, right: 2 };

  function mouse(type, x, y, button) {
    canvas.dispatchEvent(new MouseEvent(type, {
      clientX: x, clientY: y, button: button || 0, bubbles: true, cancelable: true, view: window,
    }));
  }

  function click(x, y, button) {
    mouse("mousedown", x, y, button);
    mouse("mouseup", x, y, button);
  }

  function game(name, fallback) {
    const exported = window.Module["_" + name];
    return started && exported ? exported() : fallback;
  }

  function inside(rect, x, y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
  }

  // Whether the finger has travelled farther than the game's drag threshold, which is in the
  // canvas's pixels, on either axis.
  function pastThreshold(g, x, y) {
    const rect = canvas.getBoundingClientRect();
    const scale = rect.width > 0 ? canvas.width / rect.width : 1;
    const threshold = game("quorvelDragThreshold", 25);
    return Math.abs(x - g.startX) * scale > threshold || Math.abs(y - g.startY) * scale > threshold;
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

  // Ends whatever the fingers were doing without a click: a drag is let go where it was.
  function abandonGesture() {
    cancelPending();
    endDrag();
    if (gesture) {
      gesture.kind = "done";
    }
  }

  // What a tap or hold at the cursor reaches, as the game tells (quorvelTapTarget).
  const reaches = { notAimed: -1, screen: 0, board: 1, number: 2, unplayedBoard: 3 };

  // A tap: the cursor goes to the finger; once the game has drawn a frame with its ray aimed
  // there, it says what lies under the finger. A screen's buttons get a left click; the board
  // a left click, or a right one with "Tap marks" on; a number it can open around the middle
  // button. Before a game's first reveal nothing can be marked, so a tap reveals then.
  function tap(x, y) {
    mouse("mousemove", x, y);
    waitingTap = { x, y, frames: 0 };
    finishTap(false);
  }

  function finishTap(now) {
    const waiting = waitingTap;
    if (!waiting) {
      return;
    }
    const answer = game("quorvelTapTarget", reaches.screen);
    if (answer === reaches.notAimed && !now && waiting.frames < tapFrames) {
      waiting.frames++;
      requestAnimationFrame(() => finishTap(false));
      return;
    }
    waitingTap = null;
    // Unanswered in time, the tap is the board's: the game's own click aims at the cursor.
    let button = buttons.left;
    if (answer === reaches.number) {
      button = buttons.middle;
    } else if ((answer === reaches.board || answer === reaches.notAimed) && choices.tapMarks.value) {
      button = buttons.right;
    }
    click(waiting.x, waiting.y, button);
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
    // On the board "Tap marks" makes a hold reveal; a screen's buttons get the right click
    // as ever (the mouse's right button does nothing there).
    const onBoard = game("quorvelTapTarget", reaches.screen) !== reaches.screen;
    click(gesture.startX, gesture.startY, onBoard && choices.tapMarks.value ? buttons.left : buttons.right);
    if (choices.vibration.value && navigator.vibrate) {
      navigator.vibrate(30);
    }
  }

  function distanceOf([a, b]) {
    const first = fingers.get(a);
    const second = fingers.get(b);
    return Math.hypot(first.x - second.x, first.y - second.y);
  }

  // The pinch is measured between the same two fingers from the moment they became its pair;
  // when one of them lifts and two others are still down, those become the pair, measured
  // from where they are then.
  function pinchPair() {
    const pair = [...fingers.keys()].slice(0, 2);
    gesture = { kind: "pinch", pair, distance: distanceOf(pair), timer: null };
  }

  function pinchMoved() {
    const [a, b] = gesture.pair;
    if (!fingers.has(a) || !fingers.has(b)) {
      if (fingers.size >= 2) {
        pinchPair();
      } else {
        gesture.kind = "done";
      }
      return;
    }
    const distance = distanceOf(gesture.pair);
    const notches = (distance - gesture.distance) / pinchPixelsPerNotch;
    gesture.distance = distance;
    if (notches !== 0 && started) {
      window.Module._quorvelZoom(notches);
    }
  }

  // The gesture's finger, still down, moved.
  function fingerMoved() {
    const finger = fingers.get(gesture.id);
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
      gesture.button = dragButton === 1 ? buttons.right : buttons.left;
      mouse("mousemove", gesture.startX, gesture.startY);
      mouse("mousedown", gesture.startX, gesture.startY, gesture.button);
    }
    if (gesture.kind === "drag" && (finger.x !== gesture.lastX || finger.y !== gesture.lastY)) {
      gesture.lastX = finger.x;
      gesture.lastY = finger.y;
      mouse("mousemove", finger.x, finger.y);
    }
  }

  // The gesture's finger is no longer down: lifted (a tap, a hold's end, a drag's end), or
  // cancelled by the browser, or gone without an end of its own.
  function fingerLifted(lifted, event) {
    if (!lifted || event.type === "touchcancel") {
      abandonGesture();
      return;
    }
    if (gesture.kind === "pending") {
      cancelPending();
      if (event.timeStamp - gesture.startStamp >= holdTime) {
        hold();
      } else {
        gesture.kind = "done";
        tap(gesture.startX, gesture.startY);
      }
    } else if (gesture.kind === "drag") {
      endDrag();
      gesture.kind = "done";
    }
  }

  function onTouch(event) {
    const rect = canvas.getBoundingClientRect();
    if (event.type === "touchstart") {
      // A tap still waiting for the ray is finished before anything new reaches the game.
      finishTap(true);
      for (const touch of event.changedTouches) {
        if (touch.target === canvas && !inside(rect, touch.clientX, touch.clientY)) {
          outside.add(touch.identifier);
        }
      }
    }
    const down = new Set();
    fingers = new Map();
    for (const touch of event.touches) {
      down.add(touch.identifier);
      if (touch.target === canvas && !outside.has(touch.identifier)) {
        fingers.set(touch.identifier, { x: touch.clientX, y: touch.clientY });
      }
    }
    for (const id of outside) {
      if (!down.has(id)) {
        outside.delete(id);
      }
    }
    if (gesture && gesture.kind !== "pinch" && gesture.id !== undefined && !fingers.has(gesture.id)) {
      const lifted = [...event.changedTouches].some((touch) => touch.identifier === gesture.id);
      fingerLifted(lifted, event);
      if (!lifted) {
        // Its finger went without an end of its own: the fingers down now start afresh.
        gesture = null;
      }
    } else if (gesture && gesture.kind === "pinch") {
      pinchMoved();
    } else if (gesture && fingers.size >= 2) {
      // A second finger cancels a tap or hold on its way and ends a drag: it pinches.
      abandonGesture();
      pinchPair();
    } else if (gesture && event.type === "touchmove" && gesture.id !== undefined) {
      fingerMoved();
    }
    if (!gesture && fingers.size === 1 && event.type === "touchstart") {
      const [id, finger] = [...fingers][0];
      if ([...event.changedTouches].some((touch) => touch.identifier === id)) {
        gesture = {
          kind: "pending", id, startX: finger.x, startY: finger.y, lastX: finger.x, lastY: finger.y,
          timer: setTimeout(holdTimeReached, holdTime), button: buttons.left, startStamp: event.timeStamp,
        };
      }
    } else if (!gesture && fingers.size >= 2) {
      // Two fingers may land in one event.
      pinchPair();
    }
    if (fingers.size === 0) {
      gesture = null;
    }
  }

  for (const type of ["touchstart", "touchmove", "touchend", "touchcancel"]) {
    // On the window, capturing: the canvas's own listeners (GLFW's) never hear the touch.
    // Not passive: preventDefault keeps the browser from sending mouse events of its own,
    // where the event can still be cancelled (a touchcancel, or a move the browser has begun
    // to scroll with, cannot).
    window.addEventListener(type, (event) => {
      if (event.target !== canvas) {
        return;
      }
      event.stopPropagation();
      if (event.cancelable) {
        event.preventDefault();
      }
      onTouch(event);
      if (type === "touchend") {
        resumeAudio();
      }
    }, { capture: true, passive: false });
  }

  // ---- Controls for what only keys reach ----

  // Each control sends the game its key as the keyboard does: pressed while the finger is
  // down, released when it lifts.
  const controls = document.getElementById("controls");
  const keyControls = [];
  for (const button of controls.querySelectorAll("button[data-key]")) {
    const keyCode = Number(button.dataset.key);
    const control = { button, pointer: null };
    const show = (pressed) => {
      button.classList.toggle("held", pressed);
      if (button.hasAttribute("data-held")) {
        button.setAttribute("aria-pressed", String(pressed));
      }
    };
    control.release = () => {
      if (control.pointer === null) {
        return;
      }
      const pointer = control.pointer;
      control.pointer = null;
      show(false);
      if (button.hasPointerCapture(pointer)) {
        button.releasePointerCapture(pointer);
      }
      window.Module.sendKey(keyCode, false);
    };
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      // Only a pointer on the control itself: the browser may hand it a touch beside it.
      if (control.pointer !== null || !started || !inside(button.getBoundingClientRect(), event.clientX, event.clientY)) {
        return;
      }
      control.pointer = event.pointerId;
      button.setPointerCapture(event.pointerId);
      show(true);
      window.Module.sendKey(keyCode, true);
    });
    const release = (event) => {
      if (event.pointerId === control.pointer) {
        control.release();
      }
    };
    button.addEventListener("pointerup", release);
    button.addEventListener("pointercancel", release);
    button.addEventListener("lostpointercapture", release);
    // Activated without a pointer (a screen reader, a switch): one press and release.
    button.addEventListener("click", (event) => {
      if (event.detail === 0 && started && control.pointer === null) {
        window.Module.sendKey(keyCode, true);
        window.Module.sendKey(keyCode, false);
      }
    });
    keyControls.push(control);
  }
  controls.addEventListener("contextmenu", (event) => event.preventDefault());

  // Every held control lets go, in the game and in its look, when the page is hidden or loses
  // the focus (the game's keys are let go then too); a tap waiting for the ray is made, and a
  // gesture on its way ends.
  function letGo() {
    for (const control of keyControls) {
      control.release();
    }
    finishTap(true);
    abandonGesture();
  }
  window.addEventListener("blur", letGo);
  window.addEventListener("pagehide", letGo);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") {
      letGo();
    }
  });

  // A control never keeps the keyboard focus: the keys go on reaching the game (Enter and
  // Space would otherwise also press the control last tapped).
  controls.addEventListener("focusin", () => canvas.focus({ preventScroll: true }));
  controls.addEventListener("mousedown", (event) => event.preventDefault());

  // The page's switches: "Tap marks" swaps what a tap and a hold do; "Vibration" is the short
  // buzz of a hold (where the browser can vibrate).
  for (const button of controls.querySelectorAll("button[data-switch]")) {
    const name = button.dataset.switch;
    button.setAttribute("aria-pressed", String(choices[name].value));
    button.addEventListener("click", () => {
      setChoice(name, !choices[name].value);
      button.setAttribute("aria-pressed", String(choices[name].value));
    });
  }
  document.getElementById("vibration").hidden = !navigator.vibrate;

  // Full screen, where the browser offers it (iPhone Safari does not).
  const fullScreen = document.getElementById("full-screen");
  const root = document.documentElement;
  if (document.fullscreenEnabled && root.requestFullscreen) {
    fullScreen.hidden = false;
    fullScreen.addEventListener("click", () => {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
      } else {
        root.requestFullscreen({ navigationUI: "hide" }).catch(() => {});
      }
    });
    document.addEventListener("fullscreenchange", () => {
      fullScreen.setAttribute("aria-pressed", String(!!document.fullscreenElement));
    });
  }

  // More: the six views, the roll where the camera is Free, and the page's own switches.
  const more = document.getElementById("more");
  const moreButton = document.getElementById("more-button");
  let rollWatch = null;
  function showRoll() {
    const free = game("quorvelCameraFree", 0) === 1;
    let changed = false;
    for (const roll of more.querySelectorAll("[data-free-camera]")) {
      changed = changed || roll.hidden === free;
      roll.hidden = !free;
    }
    if (changed) {
      layoutControls();
    }
  }
  moreButton.addEventListener("click", () => {
    more.hidden = !more.hidden;
    moreButton.setAttribute("aria-expanded", String(!more.hidden));
    clearInterval(rollWatch);
    if (!more.hidden) {
      showRoll();
      rollWatch = setInterval(showRoll, 500);
    } else {
      for (const control of keyControls) {
        if (more.contains(control.button)) {
          control.release();
        }
      }
    }
    layoutControls();
  });

  // Sideways the controls stand in as many columns as their rows need: as many rows of 44
  // pixels as the height holds.
  const minimumSize = 44;
  const sideways = matchMedia("(orientation: landscape)");
  function layoutControls() {
    const style = getComputedStyle(controls);
    if (style.display === "none" || !sideways.matches) {
      return;
    }
    const gap = parseFloat(style.rowGap) || 0;
    const height = controls.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    const rows = Math.max(1, Math.floor((height + gap) / (minimumSize + gap)));
    const shown = [...controls.querySelectorAll("button")].filter((button) => button.offsetParent !== null).length;
    const columns = Math.max(2, Math.ceil(shown / rows));
    controls.style.setProperty("--columns", String(columns));
    // Two columns may widen with the screen; more keep to the narrowest that holds a label.
    controls.style.setProperty("--column", columns > 2 ? "76px" : "clamp(76px, 11vw, 120px)");
  }
  new ResizeObserver(layoutControls).observe(document.getElementById("stage"));
  sideways.addEventListener("change", layoutControls);
  layoutControls();
})();
