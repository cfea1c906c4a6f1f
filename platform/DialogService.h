#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QDialog;
class QWidget;

// Modal message boxes, file and folder choosers, the colour picker and modal windows.
// The program shows them through this service only; tests install one that answers from a script.
class DialogService
{
public:
    virtual ~DialogService() = default;

    // A modal message box with an OK button.
    virtual void MsgBox(const QString &text) = 0;
    // A modal question with two buttons: true when the operator chose action, false for cancel
    // (Escape and the close box are cancel too).
    virtual bool
    confirm(const QString &text, const QString &actionButton, const QString &cancelButton) = 0;
    // A folder chooser; the empty text when cancelled.
    virtual QString selectFolder(const QString &prompt,
                                 const QString &actionButton,
                                 const QString &startFolder) = 0;
    // An open dialog; filter is a name filter such as "Movies (*.mov *.dv)". Empty when cancelled.
    virtual QString
    openFile(const QString &title, const QString &filter, const QString &startFolder) = 0;
    // A save dialog; the empty text when cancelled.
    virtual QString saveFile(const QString &prompt,
                             const QString &actionButton,
                             const QString &startFolder,
                             QWidget *sheetOf) = 0;
    // The colour picker; nothing when cancelled.
    virtual std::optional<QColor> selectColor(const QColor &initial, const QString &prompt) = 0;
    // Shows a window modally and returns the dialog's result code when it closes.
    virtual int showModal(QDialog &dialog) = 0;

    static DialogService &current();
    // Installs a service (tests install a scripted one); nullptr restores the Qt dialogs.
    static void setCurrent(DialogService *service);
};

// Shorthand for the message box the program shows everywhere outside the playout path.
inline void MsgBox(const QString &text)
{
    DialogService::current().MsgBox(text);
}
