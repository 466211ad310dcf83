#pragma once

// The blocks the process holds from operator new right now, and how many it has ever been
// given, counted by a global operator new and delete of its own (LiveAllocations.cpp). Those
// replace the ones of the whole process, the libraries' included, so they are built only into
// programs without sanitizers (the soak's leak guard, the bench): a sanitizer brings its own
// operator new, which it needs to see every block.
struct LiveAllocations {
    long long blocks = 0;
    long long bytes = 0; // usable sizes of the blocks, as malloc_usable_size reports them
    long long made = 0;  // every block operator new has returned so far, freed or not
};

LiveAllocations liveAllocations();
