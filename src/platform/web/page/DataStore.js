// The data folder kept in the browser's IndexedDB, in the layout emscripten's IDBFS gives it
// (a database named for the folder, store FILE_DATA, one record per file keyed by its path),
// so that what earlier pages kept is found. writes counts the game's saves, synced the saves
// that had happened when the last copy to IndexedDB that landed began: the folder is safe in
// the browser once synced equals writes and no copy runs. One copy runs at a time, and one
// at a time across every tab of the site (a Web Lock) where the browser has them; writes made
// meanwhile are taken by the next one. A copy that fails is counted in failures, never as
// synced; the next write tries again on a freshly opened database. A stored record whose
// contents are not bytes (a Uint8Array) is taken for no file at all.
// IndexedDB cannot be waited for while the page is hidden or closed, so then a save that has
// not landed yet is also kept synchronously in localStorage, one entry per tab ("quorvel kept
// <path> <tab>": the file, the stored part as this tab last landed it, in hex, and the fields
// that tab changed since, with when). The next start merges every such entry into what
// IndexedDB holds with the game's own merge (as every save merges: a changed option goes in
// where the store still holds that tab's base or where the change came after the stored
// record; the better time per difficulty), copies the result to IndexedDB before the game starts, and drops the entries
// once that copy lands;
// a tab drops its own entry once all its saves have landed.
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
  openTimeout: facts.storageOpen,
  // How long one copy may take before it counts as failed.
  copyTimeout: 10000,
  db: null,
  folder: "",
  // This tab's name in its kept entry, and the entries the start merged in, dropped once a
  // copy that holds them has landed (with the count of writes that copy must cover).
  tab: Math.random().toString(36).slice(2, 10),
  keptMerged: [],
  keptCovered: 0,
  // When the record the start read from IndexedDB was stored (milliseconds since 1970; 0 for
  // none), for the merge of the kept entries.
  storedAt: 0,

  // data.bin's path in the folder, as the game makes it (facts.dataFileName).
  dataPath() {
    return this.folder + facts.dataFileName;
  },

  // The bytes of a stored record, or null for none or for contents that are not bytes.
  storedBytes(record) {
    return record && record.contents instanceof Uint8Array ? record.contents : null;
  },

  // Whether every write so far has landed and no copy runs.
  allLanded() {
    return this.synced === this.writes && !this.running;
  },

  keptPrefix() {
    return "quorvel kept " + this.dataPath() + " ";
  },

  // Keeps this tab's file in localStorage when a save has not landed yet (or forgets the
  // entry when every save has): what a hidden or closing page can still do at once.
  keepLocally() {
    const storage = this;
    const key = storage.keptPrefix() + storage.tab;
    try {
      if (storage.allLanded()) {
        localStorage.removeItem(key);
        return;
      }
      const file = FS.readFile(storage.dataPath());
      Module["_quorvelKeptChanges"]();
      const changes = storage.keptChanges;
      storage.keptChanges = null;
      localStorage.setItem(key, JSON.stringify({
        file: toHex(file), landed: toHex(changes.landed), changed: changes.changed, changedAt: changes.changedAt,
      }));
    } catch (error) {
      // No file yet, or no localStorage (private modes, full): nothing more can be done now.
    }
  },

  // Merges every kept entry into this tab's data.bin before the game reads it.
  mergeKept() {
    const storage = this;
    let keys = [];
    try {
      for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        if (key.startsWith(storage.keptPrefix())) {
          keys.push(key);
        }
      }
    } catch (error) {
      return;
    }
    for (const key of keys) {
      try {
        const kept = JSON.parse(localStorage.getItem(key));
        let current = new Uint8Array(0);
        try {
          current = FS.readFile(storage.dataPath());
        } catch (missing) {
        }
        storage.incoming = fromHex(kept.file);
        storage.incomingLanded = fromHex(kept.landed);
        storage.incomingChangedAt = kept.changedAt;
        storage.current = current;
        Module["_quorvelMergeKept"](storage.storedAt, kept.changed >>> 0);
        FS.writeFile(storage.dataPath(), storage.merged);
        storage.keptMerged.push(key);
      } catch (error) {
        // An entry that cannot be read is no save: it goes with the others.
        storage.keptMerged.push(key);
      }
      storage.incoming = storage.incomingLanded = storage.incomingChangedAt = storage.current = storage.merged = null;
    }
  },

  // The start may go on, with what was read from IndexedDB. Kept entries are merged in when
  // IndexedDB answered (else they wait for a start where it does), and the merged file is
  // copied there before the game starts: the game counts its starting file as what is
  // stored, so the merged-in changes must be stored already. A copy that fails leaves the
  // entries for the next start.
  startWith(readFromIndexedDB) {
    const storage = this;
    if (readFromIndexedDB) {
      storage.mergeKept();
    }
    if (storage.keptMerged.length === 0) {
      storage.loaded = true;
      return;
    }
    const failures = storage.failures;
    storage.persist();
    storage.keptCovered = storage.writes;
    const wait = () => {
      if (storage.synced >= storage.keptCovered) {
        storage.loaded = true;
      } else if (storage.failures !== failures) {
        storage.keptMerged = [];
        storage.loaded = true;
      } else {
        setTimeout(wait, 20);
      }
    };
    wait();
  },

  // Once every write up to the one that carried them has landed, the merged entries go, and
  // this tab's own entry when nothing is left to land.
  landed() {
    const storage = this;
    try {
      if (storage.keptMerged.length > 0 && storage.synced >= storage.keptCovered) {
        for (const key of storage.keptMerged) {
          localStorage.removeItem(key);
        }
        storage.keptMerged = [];
      }
      if (storage.allLanded()) {
        localStorage.removeItem(storage.keptPrefix() + storage.tab);
      }
    } catch (error) {
    }
  },

  mount(folder) {
    const storage = this;
    storage.folder = folder;
    const opening = Module["storageOpenTimeout"];
    const timer = setTimeout(() => {
      if (!storage.loaded) {
        storage.setKeeping(false);
        storage.startWith(false);
      }
    }, opening !== undefined ? opening : storage.openTimeout);
    storage.open((error) => {
      if (error) {
        clearTimeout(timer);
        storage.setKeeping(false);
        storage.startWith(false);
        return;
      }
      storage.readStored((error, record) => {
        if (storage.loaded) {
          // Too late for the start: the game plays with the defaults, and what IndexedDB
          // holds is merged in at the next save.
          return;
        }
        clearTimeout(timer);
        try {
          const bytes = storage.storedBytes(record);
          if (error) {
            storage.setKeeping(false);
          } else if (bytes) {
            FS.writeFile(storage.dataPath(), bytes);
            storage.storedAt = new Date(record.timestamp).getTime() || 0;
          }
        } finally {
          storage.startWith(!error);
        }
      });
    });
    // A save still on its way when the page is hidden or closed is kept at once, and a copy
    // that failed is tried again while the page may still run.
    const hidden = () => {
      storage.keepLocally();
      if (!storage.running && storage.synced !== storage.writes && storage.loaded) {
        storage.sync();
      }
    };
    window.addEventListener("pagehide", hidden);
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "hidden") {
        hidden();
      }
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
        storage.landed();
      }
      // A failed copy waits for the next write; writes made during this copy go now.
      if (!error && storage.writes > covers) {
        storage.sync();
      }
    };
    storage.exclusively(done, (release) => {
      // A copy whose time ran out before its turn came does not start: a newer one may run.
      if (finished) {
        release(null);
        return;
      }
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
      // The record holds this tab's file as merged at this moment. A record whose contents are
      // not bytes counts as none.
      const at = Date.now();
      const stored = storage.storedBytes(record);
      storage.incoming = stored || new Uint8Array(0);
      // The game's token for what this copy carries: its landing counts only while no newer
      // copy has merged since.
      const token = Module["_quorvelMergeStored"](stored ? new Date(record.timestamp).getTime() || 0 : 0);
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
          Module["_quorvelStoredFileLanded"](token);
        }
        release(error);
      });
    });
  },
};

function toHex(bytes) {
  return Array.from(bytes, (byte) => (byte < 16 ? "0" : "") + byte.toString(16)).join("");
}

function fromHex(text) {
  const bytes = new Uint8Array(text.length >> 1);
  for (let i = 0; i < bytes.length; ++i) {
    bytes[i] = parseInt(text.substr(2 * i, 2), 16);
  }
  return bytes;
}
