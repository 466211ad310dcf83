#include "app/CommandLine.h"
#include "app/GameMain.h"
#include "platform/EndRequest.h"
#include "platform/RunningMark.h"
#include "platform/StandardOutput.h"

int main(int argc, char** argv) {
    StandardOutput::ignoreBrokenPipes();
    // Answered before anything else: no window, no folder, no data.bin.
    if (const std::optional<std::string> answer = commandLineAnswer(argc, argv)) {
        return StandardOutput::write(*answer) ? 0 : 1;
    }
    StandardOutput::openClosedStreams();
    EndRequest::install();
    // Until the last save is done: an installer that finds it leaves the game in place.
    const RunningMark running;
    return playGame();
}
