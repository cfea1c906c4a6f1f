#include "platform/QtDialogService.h"

#include "platform/WindowPlacement.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
DialogService *g_installed = nullptr;

// A message box is as wide as its text, and a short text under a long title ("Incorrect Clip
// Format") leaves the window manager's title bar, with its icon and buttons, little room for the
// title. The box is made wide enough for its title in the program's own bold font, centred as
// title bars centre it, with room on either side of it for an icon or three buttons, each as wide
// as the bar is high, and twice that apart from the title.
void fitTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid) {
        return;
    }
    QFont bold = box.font();
    bold.setBold(true);
    const QMargins frame = frameMargins(&box);
    const int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 10 * frame.top()
                      - frame.left() - frame.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(),
                  0,
                  1,
                  grid->columnCount());
}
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
    fitTitle(box);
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
    fitTitle(box);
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
    if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
        fitTitle(*box);
    }
    return dialog.exec();
}
