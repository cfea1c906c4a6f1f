/*
 * A final implementation of DialogService whose only members are its seven overrides, so callers
 * reach it through the DialogService interface.
 */
#pragma once

#include "platform/DialogService.h"

// The dialogs as Qt shows them.
class QtDialogService final : public DialogService
{
public:
    void MsgBox(const QString &text) override;
    bool
    confirm(const QString &text, const QString &actionButton, const QString &cancelButton) override;
    QString selectFolder(const QString &prompt,
                         const QString &actionButton,
                         const QString &startFolder) override;
    QString
    openFile(const QString &title, const QString &filter, const QString &startFolder) override;
    QString saveFile(const QString &prompt,
                     const QString &actionButton,
                     const QString &startFolder,
                     QWidget *sheetOf) override;
    // The std::optional result lets a call that gives back no colour be told apart from any
    // QColor, an invalid one included.
    std::optional<QColor> selectColor(const QColor &initial, const QString &prompt) override;
    int showModal(QDialog &dialog) override;
};
