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
  const playing = (stake & facts.atStake.gameUnderWay) !== 0;
  let text = pictureFault ?
    "The browser took the game's picture away, and the game could not make it again. Reload to play on" :
    "The browser took the game's picture away and has not given it back. Reload to play on";
  if (everySaveStored(stake)) {
    text += playing ? ": your options and records are kept, the game under way is not." :
      ": your options and records are kept.";
    return text;
  }
  let unsaved = "your latest option changes";
  if ((stake & unsavedStake) === facts.atStake.bestTime) {
    unsaved = "your new best time";
  } else if ((stake & unsavedStake) === unsavedStake) {
    unsaved = "your latest option changes and your new best time";
  }
  const storage = window.Module.storage;
  if (!storage || (stake & unsavedStake) === 0) {
    unsaved = "your latest changes";
  }
  text += ". The browser has not kept " + unsaved + ": Reload tries once more to store them, " +
    "and what it cannot store is lost" + (playing ? ", as is the game under way." : ".");
  return text;
}
