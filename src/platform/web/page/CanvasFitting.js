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
