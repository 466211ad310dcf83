#pragma once

// Where the game's own files are kept once written.
namespace Storage {

// Makes the files just written to the data folder last. A desktop's file system keeps them
// already; a web page copies the folder to the browser's IndexedDB, one copy at a time (a
// write made while one runs is taken by the next).
void persist();

} // namespace Storage
