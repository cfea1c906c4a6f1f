#pragma once

namespace media {

// Names the calling thread and gives it the output's priority. Deadlines come first: a real-time
// priority where the system allows it (each such thread sleeps most of a frame, so it cannot starve
// the rest of the program). Threads made from one take the same. 0 when given, else why not (an
// errno).
int useOutputPriority(const char *name);

} // namespace media
