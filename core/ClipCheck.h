#pragma once

#include <functional>

// How a clip checker goes through the playlist rows: one row every 200 ms (the minute's run, which
// spreads its lookups out), or at once in short slices (after a schedule load, so that a missing
// clip's row is coloured before it can reach air).
enum class ClipCheckPace { Spread, Prompt };

// Starts a clip checker over the playlist rows; the caller keeps no reference. The program installs
// the clip library's checker (Scanfiles) at its start; with none installed (tests of the clock and
// the loader), nothing is started.
void startClipCheck(ClipCheckPace pace = ClipCheckPace::Spread);
void setClipCheckStarter(std::function<void(ClipCheckPace)> starter);
