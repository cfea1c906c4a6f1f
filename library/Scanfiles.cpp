#include "library/Scanfiles.h"

#include "console/Window1.h"
#include "core/Globals.h"
#include "library/ClipLocation.h"
#include "platform/ListBoxModel.h"
#include "platform/PassBudget.h"
#include "schedule/CustomCellListbox.h"

void Scanfiles::start(ClipCheckPace pace)
{
    std::shared_ptr<Scanfiles> run(new Scanfiles(pace));
    run->m_self = run;
    run->Run();
}

Scanfiles::Scanfiles(ClipCheckPace pace)
    : m_pace(pace)
    , m_names(pace == ClipCheckPace::Prompt ? FolderIndex::kKeptForever : kListingKeptMs)
{}

// One row a pass (rows for a few milliseconds when prompt); the row count is read again at every
// row, so rows the operator adds or removes meanwhile are followed (a row may be checked twice or
// skipped, and the next run sees it).
void Scanfiles::pass()
{
    if (m_ended) {
        const bool more = m_names.releaseSome(kReleasedNames);
        ListBoxModel::giveBackMemory();
        if (more) {
            giveWay();
        } else {
            const std::shared_ptr<Scanfiles> self = std::move(m_self);
        }
        return;
    }
    Globals &g = Globals::get();
    if (m_row < 0) {
        g.debugconsole(QStringLiteral("TAVRO DV: Scanfiles start."));
        m_row = 0;
    }
    const PassBudget budget;
    do {
        if (!Window1::exists() || m_row > Window1::get().CSchedList->ListCount() - 1) {
            finish(QStringLiteral("TAVRO DV: Scanfiles end."));
            return;
        }
        QString error;
        ClipLookup lookup{m_names, budget};
        if (!g.scanafile(m_row, &error, &lookup)) {
            g.debugconsole(QStringLiteral("TAVRO DV: Scanfiles: ") + error);
            finish(QStringLiteral("TAVRO DV: Error: Exception during Scanfiles routine."));
            return;
        }
        if (lookup.unfinished) {
            giveWay(); // the same row again, its folder's listing taken up where it stopped
            return;
        }
        ++m_row;
    } while (m_pace == ClipCheckPace::Prompt && !budget.spent());
    if (m_pace == ClipCheckPace::Prompt) {
        giveWay();
    } else {
        Sleep(kRowIntervalMs);
    }
}

// Writes the closing line and lets the run go (this object is gone when it returns), or, with a
// large index, goes on to let go of its listings in the passes after.
void Scanfiles::finish(const QString &line)
{
    Globals::get().debugconsole(line);
    if (m_names.nameCount() > kLargeIndex) {
        m_ended = true;
        giveWay();
        return;
    }
    const std::shared_ptr<Scanfiles> self = std::move(m_self);
}
