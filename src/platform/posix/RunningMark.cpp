#include "platform/RunningMark.h"

// Removing or replacing a running program is harmless here: nothing needs to tell.
RunningMark::RunningMark() = default;

RunningMark::~RunningMark() = default;
