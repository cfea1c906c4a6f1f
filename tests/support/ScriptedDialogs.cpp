/*
 * Answers each dialog call from the script's queues in order: it records the prompt or title, and
 * the start folder for open and save, then takes the front answer, so the first call gets the
 * first queued answer; an empty queue gives an empty path, no colour, or Rejected.
 */
#include "tests/support/ScriptedDialogs.h"

#include <QDialog>

QString ScriptedDialogs::nextPath()
{
    if (paths.empty()) {
        return {};
    }
    QString answer = paths.front();
    paths.pop_front();
    return answer;
}

QString ScriptedDialogs::selectFolder(const QString &prompt, const QString &, const QString &)
{
    prompts.append(prompt);
    return nextPath();
}

QString ScriptedDialogs::openFile(const QString &title, const QString &, const QString &startFolder)
{
    prompts.append(title);
    startFolders.append(startFolder);
    return nextPath();
}

QString ScriptedDialogs::saveFile(const QString &prompt,
                                  const QString &,
                                  const QString &startFolder,
                                  QWidget *)
{
    prompts.append(prompt);
    startFolders.append(startFolder);
    return nextPath();
}

std::optional<QColor> ScriptedDialogs::selectColor(const QColor &, const QString &prompt)
{
    prompts.append(prompt);
    if (colors.empty()) {
        return std::nullopt;
    }
    auto answer = colors.front();
    colors.pop_front();
    return answer;
}

int ScriptedDialogs::showModal(QDialog &dialog)
{
    // Recorded before the queue is checked, so a modal rejected for lack of a play still shows in
    // prompts.
    prompts.append(dialog.windowTitle());
    if (modals.empty()) {
        return QDialog::Rejected;
    }
    // Taken off the queue before it plays, so a modal opened from within play gets the next queued
    // play, not this one.
    auto play = std::move(modals.front());
    modals.pop_front();
    return play(dialog);
}
