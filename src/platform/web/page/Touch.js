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
  const threshold = game("quorvelDragThreshold", facts.dragThreshold);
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
const reaches = facts.tapTargets;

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
    const dragButton = game("quorvelCameraDragButton", facts.cameraDragButton);
    if (dragButton === facts.cameraDragButtons.none) {
      gesture.kind = "done";
      return;
    }
    gesture.kind = "drag";
    gesture.button = dragButton === facts.cameraDragButtons.right ? buttons.right : buttons.left;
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
  if (event.type === "touchstart") {
    // A tap still waiting for the ray is finished before anything new reaches the game.
    finishTap(true);
    const rect = canvas.getBoundingClientRect();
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
