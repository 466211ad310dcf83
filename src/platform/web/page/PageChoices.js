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
