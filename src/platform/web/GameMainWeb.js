// The page-side half of the game's browser platform (GameMainWeb.cpp, StorageWeb.cpp): runs
// inside the game's script, beside emscripten's FS, Browser, GLFW and OpenAL. The page around
// it (dist/web/page.js) reaches the game only through what is set on Module here.

// The data folder kept in the browser's IndexedDB, in the layout emscripten's IDBFS gives it
// (a database named for the folder, store FILE_DATA, one record per file keyed by its path),
// so that what earlier pages kept is found. writes counts the game's saves, synced the saves
// that had happened when the last copy to IndexedDB that landed began: the folder is safe in
// the browser once synced equals writes and no copy runs. One copy runs at a time, and one
// at a time across every tab of the site (a Web Lock) where the browser has them; writes made
// meanwhile are taken by the next one. A copy that fails is counted in failures, never as
// synced; the next write tries again on a freshly opened database.
Module["storage"] = {
  writes: 0,
  synced: 0,
  running: false,
  failures: 0,
  loaded: false,
  // Whether the browser keeps the folder right now: false when IndexedDB is missing, would
  // not open, did not answer in time at the start, or the last copy failed.
  keeping: true,
  // How long the start waits for IndexedDB before the game starts with the defaults.
  openTimeout: 3000,
  // How long one copy may take before it counts as failed.
  copyTimeout: 10000,
  db: null,
  folder: "",

  dataPath() {
    return this.folder + "data.bin";
  },

  mount(folder) {
    const storage = this;
    storage.folder = folder;
    const opening = Module["storageOpenTimeout"];
    const timer = setTimeout(() => {
      if (!storage.loaded) {
        storage.setKeeping(false);
        storage.loaded = true;
      }
    }, opening !== undefined ? opening : storage.openTimeout);
    storage.open((error) => {
      if (error) {
        clearTimeout(timer);
        storage.setKeeping(false);
        storage.loaded = true;
        return;
      }
      storage.readStored((error, record) => {
        if (storage.loaded) {
          // Too late for the start: the game plays with the defaults, and what IndexedDB
          // holds is merged in at the next save.
          return;
        }
        clearTimeout(timer);
        if (error) {
          storage.setKeeping(false);
        } else if (record) {
          FS.writeFile(storage.dataPath(), record.contents);
        }
        storage.loaded = true;
      });
    });
    if (navigator.storage && navigator.storage.persist) {
      navigator.storage.persist().catch(() => {});
    }
  },

  setKeeping(keeping) {
    if (this.keeping !== keeping) {
      this.keeping = keeping;
      if (Module["onStorageChange"]) {
        Module["onStorageChange"](keeping);
      }
    }
  },

  // Opens the folder's database, or reuses the open one.
  open(callback) {
    const storage = this;
    if (storage.db) {
      callback(null, storage.db);
      return;
    }
    let request;
    try {
      request = window.indexedDB.open(storage.folder.replace(/\/$/, ""), 21);
    } catch (error) {
      callback(error || new Error("IndexedDB is missing"));
      return;
    }
    if (!request) {
      callback(new Error("IndexedDB is missing"));
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      const store = db.objectStoreNames.contains("FILE_DATA")
        ? request.transaction.objectStore("FILE_DATA")
        : db.createObjectStore("FILE_DATA");
      if (!store.indexNames.contains("timestamp")) {
        store.createIndex("timestamp", "timestamp", { unique: false });
      }
    };
    request.onsuccess = () => {
      const db = request.result;
      // Cleared site data or another tab's upgrade closes this connection: the next copy
      // opens a new one.
      db.onclose = () => storage.forget(db);
      db.onversionchange = () => {
        db.close();
        storage.forget(db);
      };
      storage.db = db;
      callback(null, db);
    };
    request.onerror = (event) => {
      event.preventDefault();
      callback(request.error || new Error("IndexedDB would not open"));
    };
    request.onblocked = () => callback(new Error("IndexedDB is blocked"));
  },

  forget(db) {
    if (this.db === db) {
      this.db = null;
    }
  },

  // The stored record of data.bin, or null.
  readStored(callback) {
    const storage = this;
    try {
      const request = storage.db.transaction(["FILE_DATA"], "readonly").objectStore("FILE_DATA").get(storage.dataPath());
      request.onsuccess = () => callback(null, request.result || null);
      request.onerror = (event) => {
        event.preventDefault();
        callback(request.error);
      };
    } catch (error) {
      callback(error);
    }
  },

  // at: the moment the contents were merged with what the store held, kept as the record's
  // timestamp (the merge of every tab compares its own changes with it).
  writeStored(contents, at, callback) {
    const storage = this;
    try {
      const transaction = storage.db.transaction(["FILE_DATA"], "readwrite");
      transaction.objectStore("FILE_DATA").put(
        { timestamp: new Date(at), mode: 33206, contents: contents }, storage.dataPath());
      transaction.oncomplete = () => callback(null);
      transaction.onerror = (event) => {
        event.preventDefault();
        callback(transaction.error || new Error("the copy failed"));
      };
      transaction.onabort = () => callback(transaction.error || new Error("the copy was aborted"));
    } catch (error) {
      callback(error);
    }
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
    let finished = false;
    // A copy that IndexedDB never finishes counts as failed, so that the next write tries
    // again and the other tabs are not kept waiting for ever.
    const timer = setTimeout(() => done(new Error("IndexedDB did not answer")), storage.copyTimeout);
    const done = (error) => {
      if (finished) {
        return;
      }
      finished = true;
      clearTimeout(timer);
      storage.running = false;
      if (error) {
        storage.failures++;
        if (storage.db) {
          storage.db.close();
          storage.db = null;
        }
        storage.setKeeping(false);
      } else {
        storage.synced = covers;
        storage.setKeeping(true);
      }
      // A failed copy waits for the next write; writes made during this copy go now.
      if (!error && storage.writes > covers) {
        storage.sync();
      }
    };
    storage.exclusively(done, (release) => {
      storage.open((error) => {
        if (error) {
          release(error);
          return;
        }
        storage.copy(release);
      });
    });
  },

  // Runs body(release) while no other tab of the site copies; release(error) ends it, and so
  // does the copy's time running out.
  exclusively(done, body) {
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request("quorvel-data", () => new Promise((resolve) => {
        const timer = setTimeout(resolve, this.copyTimeout);
        body((error) => {
          clearTimeout(timer);
          resolve();
          done(error);
        });
      })).catch((error) => done(error));
    } else {
      body(done);
    }
  },

  // What IndexedDB holds is merged with this tab's file by the game's own merge (into this
  // tab's folder), then the merged file goes to IndexedDB.
  copy(release) {
    const storage = this;
    storage.readStored((error, record) => {
      if (error) {
        release(error);
        return;
      }
      // The record holds this tab's file as merged at this moment.
      const at = Date.now();
      storage.incoming = record ? record.contents : new Uint8Array(0);
      Module["_quorvelMergeStored"](record ? new Date(record.timestamp).getTime() || 0 : 0);
      storage.incoming = null;
      let contents;
      try {
        contents = FS.readFile(storage.dataPath());
      } catch (missing) {
        release(null);
        return;
      }
      storage.writeStored(contents, at, (error) => {
        if (!error) {
          Module["_quorvelStoredFileLanded"]();
        }
        release(error);
      });
    });
  },
};

// The canvas's backing store at its CSS size times the screen's pixel ratio, so the game
// draws one pixel per screen pixel; GLFW hears of a new size and calls the game's size
// callbacks.
Module["fitCanvas"] = () => {
  const canvas = Module["canvas"];
  const rect = canvas.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(rect.width * ratio));
  const height = Math.max(1, Math.round(rect.height * ratio));
  if (canvas.width !== width || canvas.height !== height) {
    Browser.setCanvasSize(width, height);
  }
};

// A key as the keyboard gives it to GLFW (the page's key code, pressed or released).
Module["sendKey"] = (keyCode, pressed) => {
  GLFW.onKeyChanged(keyCode, pressed ? 1 : 0);
};

// Resumes the game's audio: browsers start it only from a user gesture, and a touch counts
// as one when the finger lifts, not when it lands.
Module["resumeAudio"] = () => {
  if (typeof AL === "undefined" || !AL.contexts) {
    return;
  }
  for (const id in AL.contexts) {
    const context = AL.contexts[id];
    if (context && context.audioCtx && context.audioCtx.state === "suspended") {
      context.audioCtx.resume();
    }
  }
};

// Whether GLFW holds the page's mouse button down (0 left, 1 middle, 2 right).
Module["mouseButtonHeld"] = (pageButton) => {
  // GLFW numbers the buttons left, right, middle.
  const button = [0, 2, 1][pageButton];
  return !!GLFW.active && button !== undefined && (GLFW.active.buttons & (1 << button)) !== 0;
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
