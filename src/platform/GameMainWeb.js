// The page-side half of the game's browser platform (GameMainWeb.cpp, StorageWeb.cpp): runs
// inside the game's script, beside emscripten's FS, IDBFS, Browser and GLFW.

// The data folder kept in the browser's IndexedDB. writes counts the game's writes of its
// files, synced the writes that had happened when the last finished copy to IndexedDB began:
// the folder is safe in the browser once synced equals writes and no copy runs. One copy runs
// at a time; writes made meanwhile are taken by the next one.
Module["storage"] = {
  writes: 0,
  synced: 0,
  running: false,
  failures: 0,
  loaded: false,

  mount(folder) {
    const storage = this;
    FS.mount(IDBFS, {}, folder);
    FS.syncfs(true, (error) => {
      if (error) {
        storage.failures++;
      }
      storage.loaded = true;
    });
  },

  persist() {
    this.writes++;
    if (!this.running) {
      this.sync();
    }
  },

  sync() {
    const storage = this;
    const covers = storage.writes;
    storage.running = true;
    FS.syncfs(false, (error) => {
      storage.running = false;
      if (error) {
        storage.failures++;
      }
      storage.synced = covers;
      if (storage.writes > covers) {
        storage.sync();
      }
    });
  },
};

// The canvas's backing store at the given size; GLFW hears of it and calls the game's size
// callbacks.
Module["fitCanvas"] = (width, height) => {
  if (Module["canvas"].width !== width || Module["canvas"].height !== height) {
    Browser.setCanvasSize(width, height);
  }
};

// Lets go of every mouse button GLFW holds down, through GLFW's own release handling, at the
// pointer's last place.
Module["releaseMouseButtons"] = () => {
  if (!GLFW.active) {
    return;
  }
  const canvas = Module["canvas"];
  const rect = canvas.getBoundingClientRect();
  // GLFW numbers the buttons left, right, middle; the page left, middle, right.
  const pageButtons = [0, 2, 1];
  for (let button = 0; button < 3; ++button) {
    if (GLFW.active.buttons & (1 << button)) {
      canvas.dispatchEvent(new MouseEvent("mouseup", {
        button: pageButtons[button],
        clientX: rect.left + (Browser.mouseX * rect.width) / canvas.width,
        clientY: rect.top + (Browser.mouseY * rect.height) / canvas.height,
      }));
    }
  }
};
