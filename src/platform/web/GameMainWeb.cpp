#include "app/GameMain.h"

#include "app/Application.h"
#include "app/DataFileMerge.h"
#include "app/Settings.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Gl.h"
#include "platform/web/PageAnswers.h"
#include "platform/web/StorageWeb.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

// The game in a web page. The browser owns the loop: it calls pageFrame once per page frame
// (requestAnimationFrame) and delivers input between those calls, never inside one. The
// game starts in the first page frame after the browser's copy of the data folder has been
// read, and the page never ends it.

namespace {

struct PageGame {
    std::function<void(Application&)> prepare;
    std::function<void()> afterFrame;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Application> application;
};

// The canvas's backing store is its CSS size times the screen's pixel ratio (Module.fitCanvas),
// so the game draws one pixel per screen pixel on HiDPI screens. GLFW hears of the new size
// from the canvas and calls the game's size callbacks; pointer positions arrive scaled to the
// backing store (emscripten divides by the canvas's CSS size). The page also fits the canvas
// when its place on the page or the screen's pixel ratio changes without a resize.
void fitCanvas() {
    EM_ASM(Module.fitCanvas());
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    fitCanvas();
    return EM_FALSE;
}

// GLFW forgets the keys when the page loses focus but not the mouse buttons: those are let
// go here, through GLFW, as a desktop's window system lets them go when its window loses
// focus.
EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    EM_ASM(Module.releaseMouseButtons());
    return EM_FALSE;
}

// The page's wheel reports the distance a page would scroll, in CSS pixels, downward
// positive; the game counts notches, upward positive. Browsers scroll 100 pixels a notch.
void scrollFromPage(GLFWwindow* window, double dx, double dy) {
    Callbacks::scroll(window, -dx / 100.0, -dy / 100.0);
}

// The snapshot the page's copy to the browser's storage is carrying: once that copy lands,
// its changes are stored, and what it merged is the tab's new base. A copy whose time ran
// out may still land after a newer copy has merged, so each copy has its own token and only
// the newest copy's landing counts.
struct StoreCopy {
    std::optional<DataFile::Snapshot> snapshot;
    int token = 0;
};
StoreCopy copying;

// The bytes the page has put in Module.storage[name] (none when it holds none).
std::vector<unsigned char> storageBytes(const char* name) {
    const int length = EM_ASM_INT(
        {
            const bytes = Module.storage[UTF8ToString($0)];
            return bytes && bytes.length ? bytes.length : 0;
        },
        name);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    if (length > 0) {
        EM_ASM(HEAPU8.set(Module.storage[UTF8ToString($0)], $1), name, bytes.data());
    }
    return bytes;
}

bool startGame(PageGame& game) {
    game.settings = startingSettings();
    // No media worker: the page's data package has the files in memory already.
    game.application = std::make_unique<Application>(*game.settings);
    if (game.prepare) {
        game.prepare(*game.application);
    }
    // The canvas is opaque: with alpha bits the page would show through the clear colour.
    // glfwInit keeps hints given after an earlier glfwInit, so Application::start's own call
    // leaves this one in place.
    glfwInit();
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    if (game.application->start() >= 0) {
        return false;
    }
    glfwSetScrollCallback(game.application->window, scrollFromPage);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onBlur);
    fitCanvas();
    EM_ASM(if (Module.onGameStarted) Module.onGameStarted());
    return true;
}

void pageFrame(void* argument) {
    PageGame& game = *static_cast<PageGame*>(argument);
    if (!game.application) {
        if (!Storage::loaded()) {
            return;
        }
        if (!startGame(game)) {
            emscripten_cancel_main_loop();
            return;
        }
    }
    game.application->pageFrame();
    GlWeb::finishFrame();
    if (game.afterFrame) {
        game.afterFrame();
    }
}

} // namespace

// What the page asks of the game (src/platform/web/page/, and Module.storage in page/DataStore.js).
extern "C" {

// The drag threshold in the canvas's pixels, which are the game's framebuffer pixels (the
// default before the game is up).
EMSCRIPTEN_KEEPALIVE int quorvelDragThreshold() {
    return theApplication != nullptr ? theApplication->settings->dragThreshold : Settings{}.dragThreshold;
}

// The Camera Drag Button option, as its CameraDragButton value (the default before the game
// is up).
EMSCRIPTEN_KEEPALIVE int quorvelCameraDragButton() {
    return static_cast<int>(theApplication != nullptr ? theApplication->settings->cameraDragButton
                                                      : Settings{}.cameraDragButton);
}

// Whether the camera is in the Free mode, where it rolls.
EMSCRIPTEN_KEEPALIVE int quorvelCameraFree() {
    return theApplication != nullptr && !theApplication->settings->gimbalLocked ? 1 : 0;
}

// What a tap at the cursor would reach (a TapTarget), asked once the cursor has gone to the
// finger.
EMSCRIPTEN_KEEPALIVE int quorvelTapTarget() {
    const Application* app = theApplication;
    TapTarget target = TapTarget::Board;
    if (app == nullptr || app->currentView != &app->playView ||
        (app->gameState != Ready && app->gameState != Running)) {
        target = TapTarget::Screen;
    } else if (app->gameState == Ready) {
        target = TapTarget::UnplayedBoard;
    } else if (app->board.rayDirty) {
        target = TapTarget::NotAimed;
    } else if (app->board.canOpenAround(app->board.openAroundTarget())) {
        target = TapTarget::Number;
    }
    return static_cast<int>(target);
}

// A pinch: the game's own scroll handling with a fraction of a wheel notch (GLFW rounds every
// wheel event of the page to whole notches).
EMSCRIPTEN_KEEPALIVE void quorvelZoom(double notches) {
    if (theApplication != nullptr && theApplication->window != nullptr) {
        Callbacks::scroll(theApplication->window, 0.0, notches);
    }
}

// Merges what the page read from the browser's storage (another tab's save, or what the
// browser held when it answered too late for the start; empty when it holds nothing), stored
// at the moment storedAt (milliseconds since 1970, the time the store keeps with the record),
// into this tab's options, records and data.bin, through the game's own merge, before the
// page copies data.bin there: an option this tab changed goes in where the store still holds
// what this tab last read or copied there, or where this tab's change came after the stored
// copy; otherwise the other tab's newer value stays, and this tab takes it on. Each difficulty
// keeps the better time. Returns the copy's token for quorvelStoredFileLanded (0 when no
// game runs yet: that copy carries no snapshot of it).
EMSCRIPTEN_KEEPALIVE int quorvelMergeStored(double storedAt) {
    Application* app = theApplication;
    const std::vector<unsigned char> stored = storageBytes("incoming");
    if (app == nullptr) {
        return 0;
    }
    Settings& mine = *app->settings;
    DataFile::Snapshot snapshot = mine.snapshot();
    const std::vector<unsigned char> ours = snapshot.image;
    const DataFile::Merged merged =
        DataFile::merge(stored, static_cast<DataFile::Moment>(storedAt * 1e6), snapshot);
    // The tab's file is what the page copies to the store next.
    Files::FileSave(mine.dataFilePath()).replace(merged.image);
    snapshot.image = merged.image;
    snapshot.written = merged.image;
    copying.snapshot = std::move(snapshot);
    copying.token = copying.token % 1000000000 + 1;
    const int token = copying.token;
    if (merged.image == ours || !mine.readFileImage(merged.image.data(), merged.image.size())) {
        return token;
    }
    // The stored values are not this tab's own changes.
    mine.tookOnStored(merged.image);
    if (mine.gimbalLocked != app->camera.gimbalLocked) {
        app->camera.gimbalLocked = mine.gimbalLocked;
        app->camera.reset();
        app->homeView();
    }
    app->refreshAllBoxes();
    app->currentView->layout();
    return token;
}

// The page's copy of data.bin that quorvelMergeStored gave token has landed in the browser's
// storage. A copy that a newer one has replaced since says nothing: the newer one's snapshot
// holds changes that older copy did not carry.
EMSCRIPTEN_KEEPALIVE void quorvelStoredFileLanded(int token) {
    if (token == 0 || token != copying.token) {
        return;
    }
    if (theApplication != nullptr && copying.snapshot) {
        theApplication->settings->saveLanded(*copying.snapshot);
    }
    copying.snapshot.reset();
}

// The browser has given the canvas a new WebGL context in place of the one it took away: the
// page's GL layer makes its program, buffers and state again, and the game its viewport, its
// fixed GL state and its textures (from its own files). The play itself never stopped: the
// frames went on drawing into the lost context, which draws nothing, so the screen, the board,
// the camera and the clock are where they are. 1 when all of it was made without a fault.
EMSCRIPTEN_KEEPALIVE int quorvelRemakePicture() {
    Application* app = theApplication;
    if (app == nullptr || app->window == nullptr) {
        return 1;
    }
    const bool remade = GlWeb::remake();
    const bool restored = app->restoreGlState();
    return remade && restored && GlWeb::faultless() ? 1 : 0;
}

// What a reload now would cost, in AtStake's bits.
EMSCRIPTEN_KEEPALIVE int quorvelAtStake() {
    Application* app = theApplication;
    if (app == nullptr) {
        return 0;
    }
    const unsigned changed = app->settings->snapshot().changed;
    int stake = 0;
    if ((changed & DataFile::optionFields) != 0) {
        stake |= AtStake::optionChange;
    }
    if ((changed & DataFile::timeFields) != 0) {
        stake |= AtStake::bestTime;
    }
    if (app->gameState == Running) {
        stake |= AtStake::gameUnderWay;
    }
    return stake;
}

// This tab's own changes, for the copy of its save the page keeps in localStorage while the
// page is hidden or closed (Module.storage.keptChanges): data.bin as this tab last read it or
// landed it in the browser's storage (its base), the fields it changed since, and the moment
// of each change (milliseconds since 1970).
EMSCRIPTEN_KEEPALIVE void quorvelKeptChanges() {
    if (theApplication == nullptr) {
        return;
    }
    const DataFile::Snapshot snapshot = theApplication->settings->snapshot();
    std::string moments;
    for (const DataFile::Moment at : snapshot.changedAt) {
        moments += (moments.empty() ? "" : ",") + std::to_string(static_cast<double>(at) / 1e6);
    }
    // clang-format off
    EM_ASM((Module.storage.keptChanges = {
            landed: HEAPU8.slice($0, $0 + $1), changed: $2, changedAt: JSON.parse("[" + UTF8ToString($3) + "]")
        }), snapshot.base.data(), snapshot.base.size(), snapshot.changed, moments.c_str());
    // clang-format on
}

// A save a hidden or closed tab kept in localStorage, merged before the game starts into the
// data.bin read from the browser's storage (Module.storage.current, empty for none), stored
// at storedAt (milliseconds since 1970), by the same merge as every save: the kept file in
// Module.storage.incoming, its base in incomingLanded, the fields it changed (changed) and
// when (incomingChangedAt). The result goes to Module.storage.merged.
EMSCRIPTEN_KEEPALIVE void quorvelMergeKept(double storedAt, unsigned changed) {
    DataFile::Snapshot kept;
    kept.image = storageBytes("incoming");
    kept.base = storageBytes("incomingLanded");
    kept.changed = changed;
    for (unsigned field = 0; field < DataFile::FieldCount; ++field) {
        const double at =
            EM_ASM_DOUBLE({ return Number((Module.storage.incomingChangedAt || [])[$0]) || 0; }, field);
        kept.changedAt[field] = static_cast<DataFile::Moment>(at * 1e6);
    }
    const DataFile::Merged merged =
        DataFile::merge(storageBytes("current"), static_cast<DataFile::Moment>(storedAt * 1e6), kept);
    EM_ASM(Module.storage.merged = HEAPU8.slice($0, $0 + $1), merged.image.data(), merged.image.size());
}

} // extern "C"

int playGame(const std::function<void(Application&)>& prepare, const std::function<void()>& afterFrame) {
    Storage::mount(Folders::userDataFolder());
    // Kept for the life of the page: the browser calls pageFrame with it until the tab closes.
    auto* game = new PageGame{prepare, afterFrame, nullptr, nullptr};
    // Never returns: the page's frames drive the game from here on.
    emscripten_set_main_loop_arg(pageFrame, game, 0, 1);
    return 0;
}
