// Each control sends the game the browser key code of its key action (facts.keys, from the
// game's key bindings) as the keyboard does: pressed while the finger is down, released when
// it lifts.
const controls = document.getElementById("controls");
const keyControls = [];
for (const button of controls.querySelectorAll("button[data-action]")) {
  const keyCode = facts.keys[button.dataset.action];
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
