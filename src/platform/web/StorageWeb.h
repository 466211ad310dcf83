#pragma once

#include <string>

// The page's side of the data folder: an IndexedDB copy of it in the browser.
namespace Storage {

// How long the start waits for the browser's copy before the game starts with the defaults
// (the page hands it to the store as Module.storageOpenTimeout).
constexpr int openWaitMilliseconds = 3000;

// Mounts the browser's copy at folder (which exists) and starts filling it in from what the
// browser keeps; that finishes later, in the page's own time.
void mount(const std::string& folder);
// Whether the folder holds what the browser kept (the game reads data.bin only then).
bool loaded();

} // namespace Storage
