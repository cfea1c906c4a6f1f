/*
 * Builds outgoing relay lines and vets the two names a received LOAD carries before they become a
 * path. line() passes every field through field(), so a joined line cannot gain an extra
 * TAB-separated field or be cut by a CR or LF. schedulefile() turns a day folder and file name
 * into an existing schedule path, or gives the reason it refused.
 */
#include "sync/RelayBus.h"

#include "platform/Folders.h"

#include <QFileInfo>

namespace RelayBus {

QString field(QString text)
{
    for (QChar &c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            c = u' ';
        }
    }
    return text;
}

QString line(const QStringList &fields)
{
    QStringList safe;
    safe.reserve(fields.size());
    for (const QString &f : fields) {
        safe.append(field(f));
    }
    return safe.join(u'\t');
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
           && !name.contains(QChar(0));
}

std::optional<QString>
schedulefile(const QString &clipRoot, const QString &day, const QString &file, QString *why)
{
    // Stores the reason when the caller asked for one and yields the empty result, so each refusal
    // below is a single return.
    const auto refuse = [why](const QString &reason) -> std::optional<QString> {
        if (why) {
            *why = reason;
        }
        return std::nullopt;
    };
    // Checked before any path is built: with "/" and ".." refused, day and file each add exactly
    // one level below <clipRoot>/Schedules.
    if (!isPlainName(day) || !isPlainName(file)) {
        return refuse(QStringLiteral("the day folder and the file must be plain names"));
    }
    if (clipRoot.isEmpty() || !QFileInfo(clipRoot).isAbsolute()) {
        return refuse(QStringLiteral("no clip root is set"));
    }
    if (Folders::isSaveLeftover(file)) {
        return refuse(QStringLiteral("the file is a save that did not finish"));
    }
    const QString path = clipRoot + QStringLiteral("/Schedules/") + day + u'/' + file;
    if (!QFileInfo(path).isFile()) {
        return refuse(QStringLiteral("no schedule file ") + path);
    }
    return path;
}

} // namespace RelayBus
