/*
 * Builds and runs the floating schedule chooser: day folders in the left list, the files of the
 * selected day in the right one, with Load and Cancel below. Event_Open reads the day folders and
 * picks today and the running half hour. Selecting a day refills the file list and disables Load
 * until a file is selected. chooseit checks the choice, relays a load notice, stores the new day
 * and time in Globals and passes the file to Window1::openSchedule, whose callback puts the old
 * day and time back if the file is refused. Load and Cancel both end in Close, which deletes the
 * window.
 */
#include "schedule/SCHED_WIN.h"

#include "console/CaptionFont.h"
#include "console/NameCells.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/Folders.h"
#include "schedule/ScheduleReader.h"
#include "sync/RelayBus.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {
// Shown before any folder is read, and indexed by dayOfWeek() - 1 in Event_Open (1 is Monday), so
// the order must stay Monday to Sunday.
const QStringList kInitialDays = {QStringLiteral("Monday"),
                                  QStringLiteral("Tuesday"),
                                  QStringLiteral("Wednesday"),
                                  QStringLiteral("Thursday"),
                                  QStringLiteral("Friday"),
                                  QStringLiteral("Saturday"),
                                  QStringLiteral("Sunday")};

// Empty when no root is set; every caller takes that to mean there are no schedules, rather than
// looking for "/Schedules" at the filesystem root.
QString schedulesFolder()
{
    const QString root = Globals::get().schedbasepath;
    return root.isEmpty() ? QString() : root + QStringLiteral("/Schedules");
}

// The lists allow a single selection, so the first selected item is the only one.
QString selectedText(const QListWidget *list)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

// Day folders in the order of the week, Monday first; folders that name no weekday after them, by
// name.
void sortDays(QStringList &days)
{
    // Gives 0 to 6 for a weekday name in any case and 7 for any other name, so those sort after
    // Sunday: {"Extra", "friday", "Monday"} gives 7, 4, 0 and sorts to Monday, friday, Extra.
    const auto weekday = [](const QString &day) {
        for (int i = 0; i < kInitialDays.size(); ++i) {
            if (day.compare(kInitialDays[i], Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        return int(kInitialDays.size());
    };
    // Names that are equal apart from case keep the order in which the folder listing gave them,
    // because the sort is stable.
    std::stable_sort(days.begin(), days.end(), [&weekday](const QString &a, const QString &b) {
        const int dayA = weekday(a);
        const int dayB = weekday(b);
        if (dayA != dayB) {
            return dayA < dayB;
        }
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

// Selects the entry whose text is text, scrolled into view; false when there is none.
bool selectEntry(QListWidget *list, const QString &text)
{
    // MatchFixedString without MatchCaseSensitive matches the whole text in any case, so a folder
    // named "monday" is found for "Monday".
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchFixedString);
    if (found.isEmpty()) {
        return false;
    }
    list->setCurrentItem(found.first());
    list->scrollToItem(found.first());
    return true;
}

QListWidget *makeList(QWidget *parent, int left)
{
    auto *list = new QListWidget(parent);
    // Both lists have the same fixed size; only left differs, which puts the time list beside the
    // day list.
    list->setGeometry(left, 2, 100, 384);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A name too long for the list ends in an ellipsis, whole in a tip under the pointer, rather
    // than run out of sight to be scrolled to.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setItemDelegate(
        new NameCells(list, [](const QString &name, const QFont &font, int width) {
            return QFontMetrics(font).elidedText(name, Qt::ElideRight, width);
        }));
    return list;
}
} // namespace

// Parented to the main window and made without a close button hint, so the window can only be left
// through Load, Cancel or Escape.
SCHED_WIN::SCHED_WIN()
    : QDialog(&Window1::get(),
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowMinimizeButtonHint)
{
    Menubar2::get().attach(this);
    setWindowTitle(QStringLiteral("Schedules"));
    setFixedSize(209, 428);
    setModal(false);
    CreateControls();
    fitCaptions(this);
}

void SCHED_WIN::CreateControls()
{
    DayList = makeList(this, 3);
    // These names stay in the list when the Schedules folder is missing, because makedaylist then
    // returns without clearing it.
    DayList->addItems(kInitialDays);
    timelist = makeList(this, 103);
    PushButton1 = new QPushButton(QStringLiteral("Load"), this);
    PushButton1->setGeometry(3, 392, 95, 29);
    PushButton1->setDefault(true);
    // Enabled only when a time is selected (timelist_Change).
    PushButton1->setEnabled(false);
    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setGeometry(111, 392, 93, 29);
    connect(DayList, &QListWidget::itemSelectionChanged, this, &SCHED_WIN::DayList_Change);
    connect(timelist, &QListWidget::itemSelectionChanged, this, &SCHED_WIN::timelist_Change);
    connect(timelist, &QListWidget::itemDoubleClicked, this, &SCHED_WIN::timelist_DoubleClick);
    connect(PushButton1, &QPushButton::clicked, this, &SCHED_WIN::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &SCHED_WIN::PushButton2_Action);
}

void SCHED_WIN::Close()
{
    // deleteLater defers the delete to the event loop, so this works from inside a button's own
    // clicked handler.
    hide();
    stopSharing();
    deleteLater();
}

void SCHED_WIN::reject()
{
    // QDialog::reject would only hide the window; Cancel also deletes it, so the next show lists
    // the folders afresh.
    PushButton2_Action();
}

QString SCHED_WIN::loadNotice(const QString &day, const QString &file)
{
    const Globals &g = Globals::get();
    return RelayBus::line(
        {QStringLiteral("AIR"), g.channelid, g.mymac, QStringLiteral("LOAD"), day, file});
}

// Opens on the schedule of the moment: today's folder and the half hour that runs, where they
// exist, the keyboard in the list of times.
void SCHED_WIN::Event_Open()
{
    // Selecting a day emits itemSelectionChanged, and through DayList_Change that fills the time
    // list before the half hour is looked up in it.
    makedaylist();
    const QDateTime now = Clock::current().now();
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday: a Wednesday gives index 2.
    const QList<QListWidgetItem *> today =
        DayList->findItems(kInitialDays[now.date().dayOfWeek() - 1], Qt::MatchFixedString);
    const QString schedules = schedulesFolder();
    // Only a folder that is there: the seven names shown without one list nothing.
    if (!today.isEmpty() && !schedules.isEmpty()
        && QFileInfo(schedules + QLatin1Char('/') + today.first()->text()).isDir()
        && selectEntry(DayList, today.first()->text())) {
        // The half hour under way as a file name: 14:47 gives "1430", and 09:05 gives "0900".
        const QString halfHour =
            now.toString(QStringLiteral("HH"))
            + (now.time().minute() < 30 ? QStringLiteral("00") : QStringLiteral("30"));
        selectEntry(timelist, halfHour);
    }
    (timelist->count() > 0 ? timelist : DayList)->setFocus();
}

// Day folders are listed in the order of the week, as the operator looks for them.
void SCHED_WIN::makedaylist()
{
    // Without a root or a Schedules folder, the list keeps whatever it already holds.
    const QString schedules = schedulesFolder();
    if (schedules.isEmpty() || !QFileInfo(schedules).isDir()) {
        return;
    }
    if (!QFileInfo(schedules).isReadable()) {
        Globals::get().dodiserror(QStringLiteral("Error: Failed when schedule day/folder list."));
        return;
    }
    // NoSort, because sortDays puts them in weekday order.
    QStringList days =
        QDir(schedules).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    sortDays(days);
    DayList->clear();
    DayList->addItems(days);
}

void SCHED_WIN::maketimelist(const QString &day)
{
    // Cleared and Load disabled first, so every early return leaves an empty list that cannot be
    // loaded.
    timelist->clear();
    PushButton1->setEnabled(false);
    if (day.isEmpty()) {
        return;
    }
    const QString schedules = schedulesFolder();
    // isPlainName allows a single path component only, so the folder read is always directly under
    // Schedules.
    if (schedules.isEmpty() || !ScheduleReader::isPlainName(day)) {
        Globals::get().dodiserror(QStringLiteral("Error: Failed when scanning schedule directory ")
                                  + day);
        return;
    }
    const QFileInfo folder(schedules + QLatin1Char('/') + day);
    // A missing folder (one of the default weekday names) lists nothing and reports nothing.
    if (!folder.isDir()) {
        return;
    }
    if (!folder.isReadable()) {
        Globals::get().dodiserror(QStringLiteral("Error: Failed when scanning schedule directory ")
                                  + day);
        return;
    }
    QStringList files =
        QDir(folder.filePath()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Names that Folders::isSaveLeftover flags are not offered.
    files.removeIf([](const QString &name) { return Folders::isSaveLeftover(name); });
    timelist->addItems(files);
}

void SCHED_WIN::chooseit()
{
    const QString day = selectedText(DayList);
    if (day.isEmpty()) {
        MsgBox(QStringLiteral("Please choose a day"));
        return;
    }
    const QString time = selectedText(timelist);
    if (time.isEmpty()) {
        MsgBox(QStringLiteral("Please choose a time"));
        return;
    }
    // Only the first colon goes: "14:30" becomes "1430".
    QString file = time;
    if (const int colon = file.indexOf(QLatin1Char(':')); colon >= 0) {
        file.remove(colon, 1);
    }
    const QString schedules = schedulesFolder();
    const QString folder = schedules + QLatin1Char('/') + day;
    if (schedules.isEmpty() || !QFileInfo(folder).isDir()) {
        MsgBox(QStringLiteral("I cannot find the root directory... please make sure you are "
                              "connected, or have not moved or renamed the Schedules folder."));
        return;
    }
    const QString path = folder + QLatin1Char('/') + file;
    // A bad name or a file that is gone returns without a message, and the window stays open.
    if (!ScheduleReader::isPlainName(file) || !QFileInfo(path).isFile()) {
        return;
    }
    // The notice goes out before the file is read, whatever openSchedule then decides.
    Globals::get().relay(loadNotice(day, file));
    Globals &g = Globals::get();
    // The new day and time are stored now; the old values are kept for the callback.
    const QString previousDay = std::exchange(g.curschedday, day);
    const QString previousTime = std::exchange(g.curschedtime, file);
    // Once the new list is in, the next item comes from its top. A file that is refused leaves
    // the list on air as it was, with its own day and time.
    Window1::get().openSchedule(path, [previousDay, previousTime](bool read) {
        Globals &g = Globals::get();
        // The callback captures only values and uses the Globals and Window1 instances, never this
        // window, so it still works after Close has deleted it.
        if (read) {
            Window1::get().currow = -1;
        } else {
            g.curschedday = previousDay;
            g.curschedtime = previousTime;
        }
    });
    Close();
}

void SCHED_WIN::DayList_Change()
{
    // maketimelist already disables Load on every path; this keeps it off after the change as
    // well.
    maketimelist(selectedText(DayList));
    PushButton1->setEnabled(false);
}

void SCHED_WIN::timelist_Change()
{
    PushButton1->setEnabled(true);
}

void SCHED_WIN::timelist_DoubleClick()
{
    chooseit();
}

void SCHED_WIN::PushButton1_Action()
{
    chooseit();
}

void SCHED_WIN::PushButton2_Action()
{
    Close();
}
