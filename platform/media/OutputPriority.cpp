#include "platform/media/OutputPriority.h"

#include <pthread.h>
#include <sched.h>

namespace media {

int useOutputPriority(const char *name, OutputRank rank)
{
    pthread_setname_np(pthread_self(), name);
    sched_param priority{};
    priority.sched_priority = sched_get_priority_min(SCHED_RR);
    if (rank == OutputRank::Deadline) {
        priority.sched_priority += 1;
        if (pthread_setschedparam(pthread_self(), SCHED_RR, &priority) == 0) {
            return 0;
        }
        // Allowed the lowest level only (an rtprio limit of 1): still before all of normal
        // priority.
        priority.sched_priority -= 1;
    }
    return pthread_setschedparam(pthread_self(), SCHED_RR, &priority);
}

} // namespace media
