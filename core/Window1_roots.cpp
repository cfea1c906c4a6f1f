#include "console/Window1.h"
#include "core/Globals.h"
#include "platform/DialogService.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {
// One of the two content roots: what the chooser asks and what it prepares in the chosen folder.
struct RootChooser
{
    QString prompt;
    QString cancelled;
    QString Globals::*root;
    QStringList subFolders;
};

// Asks for the root; a chosen folder becomes the root, the preferences are written, and then each
// missing sub-folder is made. A sub-folder that cannot be made is reported; what was done stays.
void chooseRoot(Window1 &window, const RootChooser &chooser)
{
    const QString chosen = DialogService::current().selectFolder(
        chooser.prompt, QStringLiteral("Select"), QDir::homePath());
    if (chosen.isEmpty()) {
        MsgBox(chooser.cancelled);
        return;
    }
    const QFileInfo folder(chosen);
    if (!folder.isDir()) {
        return;
    }
    Globals::get().*chooser.root = folder.absoluteFilePath();
    window.saveprefs();
    bool made = true;
    for (const QString &name : chooser.subFolders) {
        const QString path = QDir(folder.absoluteFilePath()).filePath(name);
        if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
            made = false;
        }
    }
    if (!made) {
        MsgBox(QStringLiteral("Error Choosing root folder"));
    }
}

void chooseRootReporting(Window1 &window, const RootChooser &chooser)
{
    try {
        chooseRoot(window, chooser);
    } catch (const std::exception &) {
        MsgBox(QStringLiteral("Error Choosing root folder"));
    }
}
} // namespace

void Window1::choosevidbasepath()
{
    chooseRootReporting(
        *this,
        {QStringLiteral("Choose the Root Media Directory. This should be the folder that contains "
                        "your clips in sub folders 'Commercials','Packages' etc."),
         QStringLiteral(
             "Invalid base path: please try again and choose the base folder for video clips"),
         &Globals::mybasepath,
         {QStringLiteral("Packages"),
          QStringLiteral("Promos"),
          QStringLiteral("Transitions"),
          QStringLiteral("Commercials")}});
}

void Window1::chooseschedbasepath()
{
    chooseRootReporting(
        *this,
        {QStringLiteral("Choose the Schedule Directory. This will be the folder where your "
                        "schedules and logs are stored."),
         QStringLiteral("Invalid base path: please try again and choose the folder for schedules "
                        "and logs"),
         &Globals::schedbasepath,
         {QStringLiteral("Schedules"),
          QStringLiteral("Logs"),
          QStringLiteral("Logs/Commercials"),
          QStringLiteral("Logs/AsRun"),
          QStringLiteral("Logs/Debug")}});
}
