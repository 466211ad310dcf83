// Preloaded into a program whose start-up is timed: at the first image put on the X display
// (how Mesa's software renderer shows a swapped frame) it writes the CLOCK_MONOTONIC time in
// nanoseconds to the file named by QUORVEL_FIRST_FRAME_FILE, then passes the call on. Two
// kinds of put come before a program's first frame and are not counted: small images (GLFW's
// start puts its cursor images on the display) and the first window-sized one (GLFW clears a
// new window's buffers and swaps them once while creating it).
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int noted = 0;
static int windowSizedPuts = 0;
// Both timed programs open 640 x 640 windows.
static const unsigned minimumFrameSide = 128;

static void noteFirstFrame(unsigned width, unsigned height) {
    if (noted || width < minimumFrameSide || height < minimumFrameSide || ++windowSizedPuts < 2) {
        return;
    }
    noted = 1;
    const char* path = getenv("QUORVEL_FIRST_FRAME_FILE");
    if (path == NULL) {
        return;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char tmp[4096];
    snprintf(tmp, sizeof tmp, "%s.part", path);
    FILE* file = fopen(tmp, "w");
    if (file == NULL) {
        return;
    }
    fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    fclose(file);
    rename(tmp, path);
}

int XPutImage(Display* d, Drawable w, GC gc, XImage* image, int sx, int sy, int dx, int dy, unsigned width,
              unsigned height) {
    noteFirstFrame(width, height);
    int (*next)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned) =
        (int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned))dlsym(RTLD_NEXT,
                                                                                                "XPutImage");
    return next(d, w, gc, image, sx, sy, dx, dy, width, height);
}

int XShmPutImage(Display* d, Drawable w, GC gc, XImage* image, int sx, int sy, int dx, int dy, unsigned width,
                 unsigned height, Bool sendEvent) {
    noteFirstFrame(width, height);
    int (*next)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool) =
        (int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool))dlsym(
            RTLD_NEXT, "XShmPutImage");
    return next(d, w, gc, image, sx, sy, dx, dy, width, height, sendEvent);
}
