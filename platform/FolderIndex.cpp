#include "platform/FolderIndex.h"

#include "platform/Clock.h"
#include "platform/PassBudget.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

namespace {
// Entries listed between two looks at the pass's time.
constexpr int kEntriesPerLook = 256;
} // namespace

struct FolderIndex::Listing
{
    // The case-folded names of the folder's entries -> the first entry of each in the order of
    // their characters (a folder's own order differs from one file system to another). A node
    // each, so that letting go of some names frees their memory there and then, where a QHash
    // frees its storage only as a whole, in as many scattered pieces as it has spans.
    using Names = std::unordered_map<QString, QString>;
    Names names;
    std::unique_ptr<QDirIterator> rest; // while the listing goes on
    qint64 startMs = 0;
    // The names in the order they are let go: the latest made first, as they lie in memory, so
    // that each piece let go empties whole pages instead of thinning them all.
    std::vector<Names::iterator> releaseOrder;
};

FolderIndex::FolderIndex(qint64 keptMs)
    : m_keptMs(keptMs)
{}

FolderIndex::~FolderIndex() = default;

qsizetype FolderIndex::nameCount() const
{
    qsizetype count = 0;
    for (const std::shared_ptr<Listing> &listing : m_folders) {
        count += listing ? listing->names.size() : 0;
    }
    return count;
}

bool FolderIndex::releaseSome(qsizetype count)
{
    while (count > 0 && !m_folders.isEmpty()) {
        const auto folder = m_folders.begin();
        const std::shared_ptr<Listing> listing = folder.value();
        if (!listing || listing->rest) {
            m_folders.erase(folder);
            continue;
        }
        Listing::Names &names = listing->names;
        std::vector<Listing::Names::iterator> &order = listing->releaseOrder;
        if (order.empty()) {
            order.reserve(names.size());
            for (auto name = names.begin(); name != names.end(); ++name) {
                order.push_back(name);
            }
            std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
                return std::less<const void *>()(&*a, &*b);
            });
        }
        for (; count > 0 && !order.empty(); --count) {
            names.erase(order.back());
            order.pop_back();
        }
        if (names.empty()) {
            m_folders.erase(folder);
        }
    }
    return !m_folders.isEmpty();
}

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
    const auto found = listing->names.find(name.toCaseFolded());
    return found == listing->names.end() ? exact : dir.filePath(found->second);
}
