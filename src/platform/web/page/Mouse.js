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
