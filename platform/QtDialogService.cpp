#include "platform/QtDialogService.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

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
    // The prompt stands inside the dialog, above the folders, where it is read whole: a title bar
    // cuts a long one short.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("TAVRO DV"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *question = new QLabel(prompt, &dialog);
    question->setWordWrap(true);
    QFont bold = question->font();
    bold.setBold(true);
    question->setFont(bold);
    layout->addWidget(question);
    // The chooser is a part of the dialog (the platform's own chooser cannot be one).
    auto *chooser = new QFileDialog(&dialog, QString(), startFolder);
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setLabelText(QFileDialog::Accept, actionButton);
    layout->addWidget(chooser);
    QObject::connect(chooser, &QFileDialog::finished, &dialog, &QDialog::done);
    dialog.resize(640, 420);
    if (dialog.exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty()) {
        return {};
    }
    return chooser->selectedFiles().constFirst();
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
