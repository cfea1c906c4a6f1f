#pragma once

#include <functional>

// Starts a clip checker over the playlist rows; the caller keeps no reference. The program installs
// the clip library's checker (Scanfiles) at its start; with none installed (tests of the clock and
// the loader), nothing is started.
void startClipCheck();
void setClipCheckStarter(std::function<void()> starter);
