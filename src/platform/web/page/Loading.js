// The page around the game: it loads the game's script, fits the canvas to the place the page
// gives it, turns touches into the mouse events the desktop game gets, offers on-screen
// controls for what only keys reach on a touch screen, says when the browser cannot keep the
// player's options and records, and never leaves the player at a dead end (a file that does
// not arrive, a lost picture). It reaches the game only through Module (GameModulePre.js).
// The build joins this folder's parts, in the order cmake/Web.cmake lists them, into the one
// function of the site's page.js, so they share its names; before them it puts the game's
// facts the page needs (facts: the option defaults, the controls' key codes, the storage
// wait, data.bin's name, the values of the game's answers), written from the game's C++ by
// tools/PageFacts.cpp.
//
// Loading and its dead ends: the elements every part reaches, the messages that end a dead
// end (a file that does not arrive, a stalled download, a script that fails), and the reload
// that waits for every save to reach the browser's storage first.
const settings = Object.assign({ storageOpen: facts.storageOpen }, window.quorvelPage);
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
// the last copy landed, and no option or record differs from what landed (stake: what the
// game says is at stake now).
function everySaveStored(stake = atStake()) {
  const storage = window.Module.storage;
  return !!storage && storage.allLanded() && (stake & unsavedStake) === 0;
}

// What a reload would cost now, as the game tells it (quorvelAtStake, in the bits of
// facts.atStake): an option change or a best time not yet in the browser's storage (the
// unsaved bits), the game under way.
const unsavedStake = facts.atStake.optionChange | facts.atStake.bestTime;
function atStake() {
  return game("quorvelAtStake", 0);
}
