/*
 * Builds and fills the Movie Stats window as a drill-down across three lists: the program movie's
 * tracks, then the sample descriptions of the chosen track, then the fields of the chosen
 * description. Opening and Refresh call listtracks, a new track choice refills the media list, and
 * a new description choice refills the field list. Each list is emptied with its signals blocked,
 * so after Refresh or a new track the lists to its right keep their old rows until their own
 * selection changes. A chosen row is turned back into a track or description by its hidden index,
 * asked of themovie again each time.
 */
#include "info/MovieStatsWin.h"

#include "console/CaptionFont.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/Movie.h"
#include "platform/media/QTSampleDescriptionMBS.h"
#include "platform/media/QTSoundSampleDescriptionMBS.h"
#include "platform/media/QTTextSampleDescriptionMBS.h"
#include "platform/media/QTVideoSampleDescriptionMBS.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>

namespace {
// Column 1 of the track and media lists holds the row's 1-based index; it is never shown.
constexpr int kIndexColumn = 1;

// Columns are fixed in size and order with no horizontal scroll bar; an empty heading hides the
// header row instead of showing a blank one.
QTreeWidget *makeList(QWidget *parent, const QString &heading, int columns)
{
    auto *list = new QTreeWidget(parent);
    list->setColumnCount(columns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setDragEnabled(false);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(QHeaderView::Fixed);
    if (heading.isEmpty()) {
        list->setHeaderHidden(true);
    } else {
        list->setHeaderLabels({heading});
    }
    // Only lists with a second column get the hidden index; DList has one column, so nothing is
    // hidden there.
    if (columns > kIndexColumn) {
        list->setColumnHidden(kIndexColumn, true);
    }
    return list;
}

void addRow(QTreeWidget *list, const QString &text, int index)
{
    // Column 0 shows the text and column 1 holds the index as decimal text, which chosenIndex
    // reads back with toInt.
    new QTreeWidgetItem(list, {text, QString::number(index)});
}

// A number as the framework writes a Double: the shortest form, no trailing zeros ("48000",
// "72", "29.97").
QString doubleText(double value)
{
    // Fifteen significant digits keep a value such as 29.97 as written, where more digits could
    // expose the binary rounding of the double.
    return QString::number(value, 'g', 15);
}

// Empties a list without reporting a change of its selection: the lists after it keep their rows
// until their own selection changes.
void empty(QTreeWidget *list)
{
    // The blocker re-enables signals when it leaves scope, after clear has run.
    const QSignalBlocker quiet(list);
    list->clear();
}
} // namespace

MovieStatsWin::MovieStatsWin()
{
    Menubar2::get().attach(this);
    setWindowTitle(QStringLiteral("Movie Stats"));
    // Closing this window, even as the last one open, does not by itself end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    setMinimumSize(64, 64);
    // The lists start at y 41 and are 233 high, leaving 7 below in the 281 height; resizeEvent
    // keeps those margins.
    resize(611, 281);

    TList = makeList(this, QStringLiteral("Tracks"), 2);
    TList->setGeometry(11, 41, 200, 233);
    MList = makeList(this, QStringLiteral("Media"), 2);
    MList->setGeometry(223, 41, 100, 233);
    DList = makeList(this, QString(), 1);
    DList->setGeometry(335, 41, 268, 233);
    DList->header()->setStretchLastSection(true);
    for (QTreeWidget *list : {TList, MList}) {
        // With Fixed sections, column 0 must be sized by hand to fill each list's width.
        list->header()->resizeSection(0, list->width());
    }
    BevelButton1 = new BevelButton(QStringLiteral("Refresh"), this);
    BevelButton1->setGeometry(11, 8, 101, 22);
    BevelButton1->setFocusPolicy(Qt::NoFocus);
    fitCaptions(this);

    // A changed selection in one list drives the refill of the list to its right.
    connect(TList, &QTreeWidget::itemSelectionChanged, this, [this] { TList_Change(); });
    connect(MList, &QTreeWidget::itemSelectionChanged, this, [this] { MList_Change(); });
    connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
}

void MovieStatsWin::Event_Open()
{
    listtracks(Globals::get().activemovie);
}

void MovieStatsWin::BevelButton1_Action()
{
    listtracks(Globals::get().activemovie);
}

void MovieStatsWin::listtracks(std::shared_ptr<Movie> m)
{
    empty(TList);
    themovie = std::move(m);
    if (!themovie) {
        return; // no program movie (its set-up failed): nothing to list
    }
    const int count = themovie->TrackCountMBS();
    // Indices run from 1; a track that cannot be had is skipped, but later rows still store their
    // own i, so the indices stay true.
    for (int i = 1; i <= count; ++i) {
        const auto track = themovie->GetTrackIndexMBS(i);
        if (!track) {
            continue;
        }
        // Duration in the movie's units over its time scale gives seconds: 7200 at a scale of 600
        // shows as 12.0s.
        const double seconds = double(track->Duration()) / double(themovie->TimeScale());
        addRow(TList,
               cs(track->MediaType) + QStringLiteral(", ") + QString::number(seconds, 'f', 1)
                   + QStringLiteral("s"),
               i);
    }
}

void MovieStatsWin::listmedia(const QTTrack &track)
{
    // Descriptions are also indexed from 1, and a missing one is skipped the same way as a missing
    // track.
    const int count = track.MediaSampleDescriptionCount();
    for (int i = 1; i <= count; ++i) {
        if (const auto desc = track.MediaSampleDescription(i)) {
            addRow(MList, cs(desc->CodecType), i);
        }
    }
}

int MovieStatsWin::chosenIndex(const QTreeWidget *list)
{
    const QList<QTreeWidgetItem *> chosen = list->selectedItems();
    // No selection gives 0, which callers take as none since real indices start at 1.
    return chosen.isEmpty() ? 0 : chosen.first()->text(kIndexColumn).toInt();
}

std::shared_ptr<QTTrack> MovieStatsWin::chosenTrack() const
{
    const int index = chosenIndex(TList);
    // The track is fetched again from themovie rather than kept, so it comes from the movie the
    // list was built from, even if the program movie has changed since.
    return themovie && index > 0 ? themovie->GetTrackIndexMBS(index) : nullptr;
}

void MovieStatsWin::TList_Change()
{
    // Only the media list is emptied here; DList keeps the previous fields until a description is
    // chosen.
    empty(MList);
    if (const auto track = chosenTrack()) {
        listmedia(*track);
    }
}

void MovieStatsWin::MList_Change()
{
    empty(DList);
    const int index = chosenIndex(MList);
    if (index <= 0) {
        return;
    }
    if (const auto track = chosenTrack()) {
        if (const auto desc = track->MediaSampleDescription(index)) {
            listdata(*desc);
        }
    }
}

void MovieStatsWin::listdata(const QTSampleDescriptionMBS &desc)
{
    QStringList rows;
    auto add = [&rows](const char *label, const QString &value) {
        rows.append(QString::fromLatin1(label) + value);
    };
    auto number = [](int n) { return QString::number(n); };

    // Sound before video before text: the first kind that fits the description decides.
    if (const auto *sound = dynamic_cast<const QTSoundSampleDescriptionMBS *>(&desc)) {
        // The sound branch shows codec, vendor, channels, rate and sample size; a description of
        // none of the three kinds falls to the last branch.
        add("CodecType: ", cs(sound->CodecType));
        add("CodecVendor: ", cs(sound->CodecVendor));
        add("ChannelCount: ", number(sound->ChannelCount()));
        add("SampleRate: ", doubleText(sound->SampleRate));
        add("SampleSize: ", number(sound->SampleSize));
    } else if (const auto *video = dynamic_cast<const QTVideoSampleDescriptionMBS *>(&desc)) {
        add("CodecType: ", cs(video->CodecType));
        add("CodecVendor: ", cs(video->CodecVendor));
        add("CodecName: ", cs(video->CodecName));
        add("Depth: ", number(video->Depth));
        add("FrameCount: ", number(video->FrameCount));
        add("Height: ", number(video->Height));
        add("Width: ", number(video->Width));
        add("SpatialQuality: ", number(video->SpatialQuality));
        add("TemporalQuality: ", number(video->TemporalQuality));
        add("HorizontalResolution: ", doubleText(video->HorizontalResolution));
        add("VerticalResolution: ", doubleText(video->VerticalResolution));
        add("Size: ", number(video->Size));
    } else if (const auto *text = dynamic_cast<const QTTextSampleDescriptionMBS *>(&desc)) {
        add("CodecType: ", cs(text->CodecType));
        add("Left: ", number(text->Left));
        add("Top: ", number(text->Top));
        add("Width: ", number(text->Width));
        add("Height: ", number(text->Height));
        add("DisplayFlags: ", number(text->DisplayFlags));
        add("DefaultFontName: ", cs(text->DefaultFontName()));
        add("TextAscent: ", number(text->TextAscent));
        add("TextColor: ", col(text->TextColor));
        add("TextFace: ", number(text->TextFace));
        add("TextFontID: ", number(text->TextFontID));
        add("TextHeight: ", number(text->TextHeight));
        add("TextJustification: ", number(text->TextJustification));
        add("TextSize: ", number(text->TextSize));
        add("Bold: ", boolText(text->Bold()));
        add("Italic: ", boolText(text->Italic()));
        add("Underline: ", boolText(text->Underline()));
        add("Extend: ", boolText(text->Extend()));
        add("Condense: ", boolText(text->Condense()));
        add("Outline: ", boolText(text->Outline()));
        add("Shadow: ", boolText(text->Shadow()));
        add("BackgroundColor", col(text->BackgroundColor));
        add("TextColor", col(text->TextColor));
    } else {
        // Any other kind of description shows only its codec type.
        add("CodecType: ", cs(desc.CodecType));
    }
    // Each collected row becomes a one-column item, in the order added.
    for (const QString &row : rows) {
        new QTreeWidgetItem(DList, {row});
    }
}

QString MovieStatsWin::cs(const QString &s)
{
    return s.isEmpty() ? QStringLiteral("?") : s;
}

QString MovieStatsWin::col(const QColor &c)
{
    return QStringLiteral("%1 %2 %3").arg(c.red()).arg(c.green()).arg(c.blue());
}

QString MovieStatsWin::boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

void MovieStatsWin::closeEvent(QCloseEvent *event)
{
    // Closing discards the window: the next "Show Movie Stats" lists the program movie anew.
    stopSharing();
    // Deletion waits until control returns to the event loop, so the window is not destroyed while
    // its close event is still running.
    deleteLater();
    QWidget::closeEvent(event);
}

void MovieStatsWin::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // close() runs closeEvent, so Escape also discards the window.
        close();
        return;
    }
    // Every other key gets the default handling.
    QWidget::keyPressEvent(event);
}

void MovieStatsWin::resizeEvent(QResizeEvent *event)
{
    // The track and media lists follow the height; the field list the width too.
    const int listHeight = std::max(0, height() - 41 - 7);
    // With the window at 281 high the lists get 281 - 41 - 7 = 233, as built; below 48 the height
    // stops at 0.
    TList->resize(TList->width(), listHeight);
    MList->resize(MList->width(), listHeight);
    // At 611 wide the field list gets 611 - 335 - 8 = 268, its built width.
    DList->resize(std::max(0, width() - 335 - 8), listHeight);
    QWidget::resizeEvent(event);
}
