#pragma once

#include "platform/media/OutputThread.h"
#include "tests/support/Witness.h"

#include <QLoggingCategory>
#include <QStringList>

#include <mutex>
#include <vector>

// The frames an output skipped or sent again because it was late, in its own words
// (media::lcOutput), caught while this lives: each with its deadline and when the output found it
// late, so a test can hand them to the witness as misses at their times. One at a time.
class LateFrames
{
public:
    struct Late
    {
        qint64 frames = 0; // skipped; 0: the frame on air sent again, none made for the beat
        qint64 dueNs = 0;  // the first one's deadline
        qint64 atNs = 0;   // when the output found it late
        QString how;       // unmade, made-late, sent-late or resent
        int core = -1;     // the clock thread's as it found it late
        int sleptOn = -1;  // the clock thread's as it last waited before
    };

    LateFrames()
    {
        s_caught = this;
        m_wasEnabled = media::lcOutput().isDebugEnabled();
        category().setEnabled(QtDebugMsg, true);
        m_previous = qInstallMessageHandler(catchLate);
    }

    ~LateFrames()
    {
        qInstallMessageHandler(m_previous);
        category().setEnabled(QtDebugMsg, m_wasEnabled);
        s_caught = nullptr;
    }

    LateFrames(const LateFrames &) = delete;
    LateFrames &operator=(const LateFrames &) = delete;

    std::vector<Late> late() const
    {
        std::lock_guard lock(m_mutex);
        return m_late;
    }

    // Hands each frame skipped to the witness as a miss, from a frame period before its deadline
    // (a stall just before it leaves the frame unmade) to when the output found it late; how many
    // were reported. A frame on air sent again at a clip's opening is the output's way: this
    // leaves it be.
    size_t reportSkipped(qint64 periodNs = 40000000) const { return report(false, periodNs); }

    // The same, and each frame on air sent again in place of one not made in time.
    size_t reportMisses(qint64 periodNs = 40000000) const { return report(true, periodNs); }

private:
    size_t report(bool resentToo, qint64 periodNs) const
    {
        size_t reported = 0;
        for (const Late &l : late()) {
            if (l.frames == 0 && !resentToo) {
                continue;
            }
            const QString what =
                l.frames == 0
                    ? QStringLiteral("the frame on air sent again, none made (%1)").arg(l.how)
                    : QStringLiteral("%1 frames skipped (%2)").arg(l.frames).arg(l.how);
            if (l.how == QStringLiteral("sent-late")) {
                // Made in time, and the clock thread woke late: a stall of the core it woke on,
                // or of the one it slept on (where its timer fires), held it.
                Witness::missOnCore(what
                                        + QStringLiteral(", found on core %1, asleep on core %2 "
                                                         "before")
                                              .arg(l.core)
                                              .arg(l.sleptOn),
                                    l.dueNs - periodNs,
                                    l.atNs,
                                    l.core,
                                    l.sleptOn);
            } else {
                Witness::miss(what, l.dueNs - periodNs, l.atNs);
            }
            ++reported;
        }
        return reported;
    }

    // The category's object is the output's own, made once: only its level is set here.
    static QLoggingCategory &category()
    {
        return const_cast<QLoggingCategory &>(media::lcOutput());
    }

    // Any thread: the output's clock thread says it.
    static void catchLate(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        LateFrames *self = s_caught;
        if (self && context.category && qstrcmp(context.category, "tavrodv.output") == 0) {
            const QStringList f = text.split(QLatin1Char(' '));
            if (f.size() == 11 && f[0] == QStringLiteral("late")) {
                std::lock_guard lock(self->m_mutex);
                self->m_late.push_back({f[1].toLongLong(),
                                        f[3].toLongLong(),
                                        f[5].toLongLong(),
                                        f[6],
                                        f[8].toInt(),
                                        f[10].toInt()});
            }
            return;
        }
        if (self && self->m_previous) {
            self->m_previous(type, context, text);
        }
    }

    static inline LateFrames *s_caught = nullptr;
    QtMessageHandler m_previous = nullptr;
    bool m_wasEnabled = false;
    mutable std::mutex m_mutex;
    std::vector<Late> m_late;
};
