#pragma once

// The blocks the process holds from operator new right now, counted by the soak's own global
// operator new and delete (LiveAllocations.cpp). Those replace the ones of the whole process,
// the libraries' included, so they are built only into the soak without sanitizers: a
// sanitizer brings its own operator new, which it needs to see every block.
struct LiveAllocations {
    long long blocks = 0;
    long long bytes = 0; // usable sizes of the blocks, as malloc_usable_size reports them
};

LiveAllocations liveAllocations();
