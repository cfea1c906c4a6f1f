#include "platform/QtDialogService.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
DialogService *g_installed = nullptr;
} // namespace

DialogService &DialogService::current()
{
    if (g_installed) {
        return *g_installed;
    }
    static QtDialogService qtDialogs;
    return qtDialogs;
}

void DialogService::setCurrent(DialogService *service)
{
    g_installed = service;
}

void QtDialogService::MsgBox(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("TAVRO DV"), text, QMessageBox::Ok);
    box.exec();
}

bool QtDialogService::confirm(const QString &text,
                              const QString &actionButton,
                              const QString &cancelButton)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("TAVRO DV"), text);
    QPushButton *action = box.addButton(actionButton, QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(cancelButton, QMessageBox::RejectRole);
    // Return keeps the program going: the safe answer is the default one.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == action;
}

QString QtDialogService::selectFolder(const QString &prompt,
                                      const QString &actionButton,
                                      const QString &startFolder)
{
    QFileDialog dialog(nullptr, prompt, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, actionButton);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

QString
QtDialogService::openFile(const QString &title, const QString &filter, const QString &startFolder)
{
    return QFileDialog::getOpenFileName(nullptr, title, startFolder, filter);
}

QString QtDialogService::saveFile(const QString &prompt,
                                  const QString &actionButton,
                                  const QString &startFolder,
                                  QWidget *sheetOf)
{
    QFileDialog dialog(sheetOf, prompt, startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::Accept, actionButton);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<QColor> QtDialogService::selectColor(const QColor &initial, const QString &prompt)
{
    const QColor chosen = QColorDialog::getColor(initial, nullptr, prompt);
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return chosen;
}

int QtDialogService::showModal(QDialog &dialog)
{
    return dialog.exec();
}
