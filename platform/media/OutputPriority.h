#pragma once

namespace media {

// Where a thread of an output stands among the output's threads. A thread that hands frames over
// at their deadlines (Deadline) comes before those that make them (Work), so that a thread of the
// output's own priority that keeps a CPU busy (a decode, an encode, another program's output)
// cannot hold a deadline up for the time slice it is given. Deadline is one level above Work, or
// Work's level where the system allows only that.
enum class OutputRank { Work, Deadline };

// Names the calling thread and gives it the output's priority at rank. Deadlines come first: a
// real-time priority where the system allows it (each such thread sleeps most of a frame, so it
// cannot starve the rest of the program). Threads made from one take the same. 0 when given, else
// why not (an errno).
int useOutputPriority(const char *name, OutputRank rank = OutputRank::Work);

} // namespace media
