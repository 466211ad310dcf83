#pragma once

#include <string>

namespace StandardOutput {

// Called first in main: a line written to a pipe whose reader has gone fails like any other
// write instead of ending the program.
void ignoreBrokenPipes();

// Called before the game starts, before it opens any file or the display (after answering
// the command line, whose answer fails on a closed standard output): a standard stream the
// game was started without (input, output or error closed) is opened on the null device, so
// that no file or connection opened later takes its place and receives the lines meant for it.
void openClosedStreams();

// Writes text to the program's standard output. False when it could not be written in
// full (no standard output, a closed one, a full disk).
bool write(const std::string& text);

} // namespace StandardOutput
