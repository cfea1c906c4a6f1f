#include "platform/media/OutputPriority.h"

#include <pthread.h>
#include <sched.h>

namespace media {

int useOutputPriority(const char *name, OutputRank rank)
{
    pthread_setname_np(pthread_self(), name);
    sched_param priority{};
    priority.sched_priority =
        sched_get_priority_min(SCHED_RR) + (rank == OutputRank::Deadline ? 1 : 0);
    return pthread_setschedparam(pthread_self(), SCHED_RR, &priority);
}

} // namespace media
