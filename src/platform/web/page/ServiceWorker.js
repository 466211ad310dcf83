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
