#include "platform/FolderIndex.h"

#include "platform/Clock.h"
#include "platform/PassBudget.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {
// Entries listed between two looks at the pass's time.
constexpr int kEntriesPerLook = 256;
} // namespace

struct FolderIndex::Listing
{
    // The case-folded names of the folder's entries -> the first entry of each in the order of
    // their characters (a folder's own order differs from one file system to another).
    QHash<QString, QString> names;
    std::unique_ptr<QDirIterator> rest; // while the listing goes on
    qint64 startMs = 0;
};

FolderIndex::FolderIndex(qint64 keptMs)
    : m_keptMs(keptMs)
{}

FolderIndex::~FolderIndex() = default;

QString FolderIndex::findNoCase(const QString &folder, const QString &name)
{
    return *find(folder, name, nullptr);
}

std::optional<QString>
FolderIndex::findNoCase(const QString &folder, const QString &name, const PassBudget &budget)
{
    return find(folder, name, &budget);
}

std::optional<QString>
FolderIndex::find(const QString &folder, const QString &name, const PassBudget *budget)
{
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact)) {
        return exact;
    }
    const qint64 now = Clock::current().msecs();
    std::shared_ptr<Listing> &listing = m_folders[folder];
    if (!listing || (!listing->rest && m_keptMs >= 0 && now - listing->startMs >= m_keptMs)) {
        listing = std::make_shared<Listing>();
        listing->startMs = now;
        listing->rest =
            std::make_unique<QDirIterator>(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
    while (listing->rest) {
        for (int n = 0; n < kEntriesPerLook && listing->rest->hasNext(); ++n) {
            const QString entry = listing->rest->nextFileInfo().fileName();
            QString &first = listing->names[entry.toCaseFolded()];
            if (first.isEmpty() || entry < first) {
                first = entry;
            }
        }
        if (!listing->rest->hasNext()) {
            listing->rest.reset();
        } else if (budget && budget->spent()) {
            return std::nullopt;
        }
    }
    const auto found = listing->names.constFind(name.toCaseFolded());
    return found == listing->names.constEnd() ? exact : dir.filePath(*found);
}
