#pragma once

#include <functional>

// Starts a clip checker over the playlist rows; the caller keeps no reference. Until the clip
// library's checker is wired in through setClipCheckStarter, nothing is started.
void startClipCheck();
void setClipCheckStarter(std::function<void()> starter);
