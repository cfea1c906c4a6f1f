#pragma once

#include "platform/DialogService.h"

#include <QStringList>

#include <deque>
#include <functional>

// Answers the program's dialogs from a script and records what was shown, so nothing blocks.
// An answer that the script does not hold is "cancelled".
class ScriptedDialogs final : public DialogService
{
public:
    void MsgBox(const QString &text) override { messages.append(text); }

    QString selectFolder(const QString &prompt, const QString &, const QString &) override;
    QString openFile(const QString &title, const QString &, const QString &) override;
    QString saveFile(const QString &prompt, const QString &, const QString &, QWidget *) override;
    std::optional<QColor> selectColor(const QColor &, const QString &) override;
    int showModal(QDialog &dialog) override;

    // Message boxes shown, in order.
    QStringList messages;
    // Prompts and titles of the choosers and colour pickers shown, in order.
    QStringList prompts;
    // The folders the open and save choosers started in, in order.
    QStringList startFolders;
    // Answers of the folder, open and save choosers, taken in order; an empty text cancels.
    std::deque<QString> paths;
    std::deque<std::optional<QColor>> colors;
    // Plays the operator's part in a modal window and returns its result code.
    std::deque<std::function<int(QDialog &)>> modals;

private:
    QString nextPath();
};
