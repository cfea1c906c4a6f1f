/*
 * Builds and runs the Item Settings dialog for one playlist row. The constructor lays out a clip
 * page, a live page and an automation group, wires their signals and callbacks to the handlers,
 * and places the window by the main one. loadforedit reads the row from the main window's grid. It
 * either shows the live duration or copies the clip into a scratch movie that the preview plays.
 * The in and out points are kept in frames in inpoint and outpoint, and updatetimes mirrors them
 * onto the movie's selection and the displays. dismiss stops the meter timer, drops the preview's
 * movie and deletes the window later.
 */
#include "editor/EdIOWin.h"

#include "console/CaptionFont.h"
#include "console/NearestFont.h"
#include "console/SuperMovSlider.h"
#include "console/Window1.h"
#include "console/audiometer.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "library/ClipLocation.h"
#include "library/LiveDuration.h"
#include "platform/DialogService.h"
#include "platform/Folders.h"
#include "platform/WindowPlacement.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/MoviePlayer.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/TextValue.h"
#include "sync/Automation.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>

namespace {
// The preview's box in the window: the picture stands in it, above the transport.
constexpr QRect kPreviewBox(8, 12, 320, 216);

// Places are given in window coordinates and shifted by the parent's offset within the window. A
// control at window point (91, 404) in the group placed at (4, 376) lands at (87, 28) inside it. A
// pointSize of 0 keeps the parent's font.
template <typename T> T *make(QWidget *parent, QWidget *window, QRect where, int pointSize = 0)
{
    auto *control = new T(parent);
    // Places are given in the window's content area, also inside the group and the pages.
    control->setGeometry(where.translated(-parent->mapTo(window, QPoint(0, 0))));
    if (pointSize > 0) {
        control->setFont(nearestFont(QStringLiteral("System"), pointSize));
    }
    return control;
}

// The same as make, then the caption is set, so T needs a setText.
template <typename T>
T *captioned(QWidget *parent, QWidget *window, const QString &caption, QRect where, int size = 0)
{
    T *control = make<T>(parent, window, where, size);
    control->setText(caption);
    return control;
}
} // namespace

// CreateControls must run before fitCaptions, BindEvents and EdIOOK_bt_Open, which all use the
// controls it makes. EdIOOK_bt_Open may shrink the window, so the placement beside the main window
// comes last.
EdIOWin::EdIOWin()
    : QDialog(&Window1::get())
    , updateeq(Timer::ModeMultiple, 10)
{
    setWindowTitle(QStringLiteral("Item Settings"));
    setFixedSize(434, 597);
    setModal(false);
    CreateControls();
    fitCaptions(this);
    preview.setDisplay(MoviePlayer1);
    BindEvents();
    EdIOOK_bt_Open();
    // Beside the main window where the two fit, else over the parts of it an operator can best
    // spare: the transport and the clocks stay in sight (Qt would centre it over them).
    placeBesideOf(this, parentWidget(), kGapBeside, Side::Right);
}

void EdIOWin::CreateControls()
{
    CreateAutomationGroup();

    // Page 0 holds the clip controls and page 1 the live ones; loadforedit picks the page by these
    // indexes.
    PagePanel1 = new QStackedWidget(this);
    PagePanel1->setGeometry(1, 1, 432, 367);
    auto *clip = new QWidget(PagePanel1);
    auto *live = new QWidget(PagePanel1);
    PagePanel1->addWidget(clip);
    PagePanel1->addWidget(live);
    PagePanel1->setCurrentIndex(0);

    MoviePlayer1 = make<MoviePlayer>(clip, this, kPreviewBox);
    BevelButton1 =
        captioned<BevelButton>(clip, this, QStringLiteral("Set In"), {8, 308, 57, 25}, 11);
    BevelButton2 =
        captioned<BevelButton>(clip, this, QStringLiteral("Set Out"), {271, 308, 57, 25}, 11);
    BevelButton3 =
        captioned<BevelButton>(clip, this, QStringLiteral("Go In"), {64, 335, 50, 25}, 11);
    BevelButton4 =
        captioned<BevelButton>(clip, this, QStringLiteral("Go Out"), {221, 335, 50, 25}, 11);
    const QString zero = QStringLiteral("00:00:00");
    inpoint_dis = captioned<StaticText>(clip, this, zero, {8, 338, 57, 15}, 9);
    outpoint_dis = captioned<StaticText>(clip, this, zero, {271, 338, 57, 15}, 9);
    outpoint_dis->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Separator1 = make<QFrame>(live, this, {9, 367, 413, 1});
    Separator1->setFrameShape(QFrame::HLine);
    eddur_dis = captioned<StaticText>(clip, this, zero, {135, 335, 69, 20}, 12);
    edcur_dis = captioned<StaticText>(clip, this, zero, {135, 308, 69, 20}, 12);
    eddur_dis->setAlignment(Qt::AlignCenter);
    edcur_dis->setAlignment(Qt::AlignCenter);
    iometer = make<audiometer>(clip, this, {340, 12, 61, 223});
    // The bar runs 0 to 512 with its top as the loudest level; volscroll_ValueChanged turns it
    // back into a level.
    volscroll = make<QScrollBar>(clip, this, {406, 12, 16, 223});
    volscroll->setOrientation(Qt::Vertical);
    volscroll->setRange(0, 512);
    volscroll->setValue(0);
    volscroll->setSingleStep(1);
    volscroll->setPageStep(20);
    // With tracking off, valueChanged, and so the level, comes only when the thumb is released,
    // not while it is dragged.
    volscroll->setTracking(false);
    vol_dis = make<StaticText>(clip, this, {339, 277, 62, 20}, 12);
    BevelButton5 = captioned<BevelButton>(clip, this, QStringLiteral("R"), {405, 277, 16, 20}, 12);
    MyController = make<SuperMovSlider>(clip, this, {47, 270, 206, 34});
    MyController->LiveScroll = true;
    MyController->TickMarks = true;
    MyController->NumTickMarks = 11;
    BevelButton6 = make<BevelButton>(clip, this, {9, 269, 35, 35});
    BevelButton6->setIcon(Pictures::playicon());
    BevelButton7 = captioned<BevelButton>(clip, this, QStringLiteral("<"), {255, 270, 35, 34});
    BevelButton8 = captioned<BevelButton>(clip, this, QStringLiteral(">"), {292, 270, 35, 34});
    // Without focus these buttons never become the dialog's auto-default button, so Return keeps
    // going to OK.
    for (BevelButton *b : {BevelButton1,
                           BevelButton2,
                           BevelButton3,
                           BevelButton4,
                           BevelButton5,
                           BevelButton6,
                           BevelButton7,
                           BevelButton8}) {
        b->setFocusPolicy(Qt::NoFocus);
    }

    const QStringList types = {QStringLiteral("Timed"),
                               QStringLiteral("Hold (Pause)"),
                               QStringLiteral("Fill to next Sched")};
    const QRect typePlaces[] = {{225, 30, 100, 20}, {225, 62, 100, 20}, {225, 98, 181, 20}};
    for (int i = 0; i < types.size(); ++i) {
        LiveTypeBT.append(captioned<QRadioButton>(live, this, types[i], typePlaces[i], 18));
    }
    // Timed is the default type, and "Fill to next Sched" can be seen but not chosen.
    LiveTypeBT[0]->setChecked(true);
    LiveTypeBT[2]->setEnabled(false);
    StaticText4 = captioned<StaticText>(
        live, this, QStringLiteral("Live Event Type:"), {22, 53, 188, 33}, 24);
    StaticText5 =
        captioned<StaticText>(live, this, QStringLiteral("Duration:"), {99, 141, 100, 20}, 18);
    StaticText5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    livedur_ed = make<QLineEdit>(live, this, {222, 137, 91, 27}, 18);
    // The mask's digits are optional, so the text may hold blanks. The default is five minutes.
    livedur_ed->setInputMask(QStringLiteral("99:99:99"));
    livedur_ed->setText(QStringLiteral("00:05:00"));

    EdIOOK_bt = captioned<QPushButton>(this, this, QStringLiteral("OK"), {345, 566, 69, 20}, 12);
    EdIOOK_bt->setDefault(true);
    EdIOCancel_bt =
        captioned<QPushButton>(this, this, QStringLiteral("Cancel"), {264, 566, 69, 20}, 12);
    autostringdis = make<StaticText>(this, this, {9, 371, 414, 20}, 9);
    autostringdis->setStyleSheet(QStringLiteral("color: rgb(133, 148, 197)"));
}

void EdIOWin::CreateAutomationGroup()
{
    autogroup = make<QGroupBox>(this, this, {4, 376, 418, 184});
    autogroup->setTitle(QStringLiteral("Automation"));
    QWidget *g = autogroup;
    sourceed = make<PopupMenu>(g, this, {91, 404, 170, 20});
    sourceed->addItem(QStringLiteral("Server"));
    for (int i = 1; i <= 10; ++i) {
        sourceed->addItem(QString::number(i));
    }
    StaticText1 = captioned<StaticText>(g, this, QStringLiteral("Source:"), {36, 405, 51, 20});
    StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DSKKeyOnOFF = captioned<CheckBox>(g, this, QStringLiteral("DSK On"), {294, 405, 100, 20});
    LogoKeyOnOff = captioned<CheckBox>(g, this, QStringLiteral("Logo Key On"), {294, 431, 100, 20});
    autodelayed = make<QLineEdit>(g, this, {91, 432, 46, 22});
    // The mask asks for three digits, so the delay is given as 000 to 999 frames, 25 by default.
    autodelayed->setInputMask(QStringLiteral("000"));
    autodelayed->setText(QStringLiteral("025"));
    StaticText2 = captioned<StaticText>(g, this, QStringLiteral("On Delay:"), {22, 432, 65, 20});
    StaticText2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StaticText3 = captioned<StaticText>(g, this, QStringLiteral("(frames)"), {141, 433, 65, 20}, 9);
    // Logo checks stand in two columns of five: i below 5 at x 209, the rest at 314, with the row
    // taken from i % 5. Logo 7 (i = 6) stands at (314, 481).
    const int rowTops[] = {463, 481, 499, 516, 534};
    for (int i = 0; i < 10; ++i) {
        LogoCheck.append(captioned<CheckBox>(g,
                                             this,
                                             QStringLiteral("Logo %1 On").arg(i + 1),
                                             {i < 5 ? 209 : 314, rowTops[i % 5], 100, 20},
                                             10));
    }
    // GPI checks stand in two columns of four: GPI 6 (i = 5) stands at (113, 486).
    const int gpiTops[] = {464, 486, 509, 531};
    for (int i = 0; i < 8; ++i) {
        GPICheck.append(captioned<CheckBox>(g,
                                            this,
                                            QStringLiteral("GPI %1").arg(i + 1),
                                            {i < 4 ? 22 : 113, gpiTops[i % 4], 65, 20},
                                            10));
    }
}

// activated, clicked and textEdited fire only on the operator's acts, so setting those controls
// from code runs no handler. volscroll's valueChanged also fires on setValue, so code that sets it
// blocks its signals. Each check's lambda holds its own 0-based index.
void EdIOWin::BindEvents()
{
    connect(sourceed, &QComboBox::activated, this, [this] { sourceed_Change(); });
    connect(DSKKeyOnOFF, &QCheckBox::clicked, this, [this] { DSKKeyOnOFF_Action(); });
    connect(LogoKeyOnOff, &QCheckBox::clicked, this, [this] { LogoKeyOnOff_Action(); });
    connect(autodelayed, &QLineEdit::textEdited, this, [this] { autodelayed_TextChange(); });
    connect(autodelayed, &QLineEdit::editingFinished, this, [this] { autodelayed_LostFocus(); });
    for (int i = 0; i < LogoCheck.size(); ++i) {
        connect(LogoCheck[i], &QCheckBox::clicked, this, [this, i] { LogoCheck_Action(i); });
    }
    for (int i = 0; i < GPICheck.size(); ++i) {
        connect(GPICheck[i], &QCheckBox::clicked, this, [this, i] { GPICheck_Action(i); });
    }
    connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
    connect(BevelButton2, &QPushButton::clicked, this, [this] { BevelButton2_Action(); });
    connect(BevelButton3, &QPushButton::clicked, this, [this] { BevelButton3_Action(); });
    connect(BevelButton4, &QPushButton::clicked, this, [this] { BevelButton4_Action(); });
    connect(volscroll, &QScrollBar::valueChanged, this, [this] { volscroll_ValueChanged(); });
    connect(BevelButton5, &QPushButton::clicked, this, [this] { BevelButton5_Action(); });
    // The timer, the preview and the slider take assigned callbacks rather than Qt signals.
    updateeq.Action = [this] { updateeq_Action(); };
    preview.StopEvent = [this] { MoviePlayer1_Stop(); };
    preview.PlayEvent = [this] { MoviePlayer1_Play(); };
    MyController->ValueChanged = [this] { MyController_ValueChanged(); };
    connect(BevelButton6, &QPushButton::clicked, this, [this] { BevelButton6_Action(); });
    connect(BevelButton7, &QPushButton::clicked, this, [this] { BevelButton7_Action(); });
    connect(BevelButton8, &QPushButton::clicked, this, [this] { BevelButton8_Action(); });
    connect(EdIOOK_bt, &QPushButton::clicked, this, [this] { EdIOOK_bt_Action(); });
    connect(EdIOCancel_bt, &QPushButton::clicked, this, [this] { EdIOCancel_bt_Action(); });
}

// Without automation the group goes and the window closes up over it.
void EdIOWin::EdIOOK_bt_Open()
{
    // With the group hidden, the window becomes 430 tall and both buttons move to 20 below the
    // 367-high page panel, to y 387.
    if (Automation::get().automationon) {
        return;
    }
    autogroup->setVisible(false);
    setFixedSize(width(), 430);
    EdIOOK_bt->move(EdIOOK_bt->x(), PagePanel1->height() + 20);
    EdIOCancel_bt->move(EdIOCancel_bt->x(), PagePanel1->height() + 20);
}

// Escape and the window's close go through Cancel's handler, so every way of cancelling does the
// same.
void EdIOWin::reject()
{
    EdIOCancel_bt_Action();
}

// deleteLater frees the window on the event loop, so a handler that calls this returns into a live
// object.
void EdIOWin::dismiss()
{
    stopSharing();
    updateeq.setMode(Timer::ModeOff);
    preview.setMovie(nullptr); // the decoder goes with the window
    hide();
    deleteLater();
}

// ---- Loading ----

int EdIOWin::programtimescale()
{
    const Globals &g = Globals::get();
    if (g.activemovie) {
        return g.activemovie->TimeScale();
    }
    return int(g.mytimescale);
}

// A Live row shows its Duration cell, in seconds, as text on page 1. Any other row is loaded as a
// clip, and m_cliploaded records whether that worked. Automation settings are read for both.
void EdIOWin::loadforedit(int row)
{
    rownumber = row;
    CustomCellListbox &grid = *Window1::get().CSchedList;
    m_itemid = grid.Cell(row, PlaylistColumn::ItemId);
    if (grid.Cell(row, PlaylistColumn::Location)
            .compare(QStringLiteral("Live"), Qt::CaseInsensitive)
        == 0) {
        edittype = QStringLiteral("Live");
        PagePanel1->setCurrentIndex(1);
        const int seconds = int(textValue(grid.Cell(row, PlaylistColumn::Duration)));
        livedur_ed->setText(LiveDuration::text(seconds));
    } else {
        edittype = QStringLiteral("Clip");
        PagePanel1->setCurrentIndex(0);
        m_cliploaded = loadclip(row);
    }
    getautomation(rownumber);
}

bool EdIOWin::loadclip(int row)
{
    const Globals &g = Globals::get();
    const CustomCellListbox &grid = *Window1::get().CSchedList;
    QString location = grid.Cell(row, PlaylistColumn::Location);
    QString name = grid.Cell(row, PlaylistColumn::Name);
    // A "Schedule" row names no clip of its own: it is sought by that fixed name directly under
    // mybasepath.
    if (location.compare(QStringLiteral("Schedule"), Qt::CaseInsensitive) == 0) {
        location.clear();
        name = QStringLiteral("I know this will fail");
    }
    // An absolute location stands as it is. Any other needs mybasepath to be joined to.
    if (!ClipLocation::isAbsolute(location) && g.mybasepath.isEmpty()) {
        MsgBox(QStringLiteral("Error: Invalid File Name ") + location + QLatin1Char('/') + name);
        return false;
    }
    const QString wanted =
        ClipLocation::isAbsolute(location)
            ? location
            : QDir(g.mybasepath)
                  .filePath(location.isEmpty() ? name : location + QLatin1Char('/') + name);
    // With no location, the joined path is taken as it is. With one, ClipLocation::resolve looks
    // the file up, and no value means not found. The message then names the joined path wanted.
    const std::optional<QString> path = location.isEmpty()
                                            ? std::optional<QString>(wanted)
                                            : ClipLocation::resolve(g.mybasepath, location, name);
    if (!path || !QFileInfo(*path).isFile()) {
        MsgBox(QStringLiteral("Error: File not found ")
               + QFileInfo(path.value_or(wanted)).absoluteFilePath());
        return false;
    }
    const int scale = programtimescale();
    if (scale <= 0) {
        MsgBox(QStringLiteral("Error: no video standard is set up"));
        return false;
    }

    // A file that does not open as a movie leaves the editor as it was; OK then writes nothing
    // of this clip but its automation string.
    QString error;
    const std::shared_ptr<Movie> clip = Movie::open(*path, &error);
    if (!clip) {
        return false;
    }
    // The scratch movie is made anew for each clip: one whole copy of it, from its start.
    const FrameRate rate = scale == 25 ? FrameRate::pal() : FrameRate::ntsc();
    std::shared_ptr<EditableMovie> scratch = EditableMovie::create(
        QDir(Folders::application()).filePath(QString::fromLatin1(kScratchName)), rate, &error);
    if (!scratch || !scratch->AppendMovieSegment(*clip, 0, clip->DurationMBS(), &error)) {
        MsgBox(QStringLiteral("Error: the clip cannot be copied for editing: ") + error);
        return false;
    }
    // myedmovie is replaced only after a whole copy succeeds, so a failed load leaves the previous
    // scratch movie and preview in place.
    myedmovie = std::move(scratch);
    MoviePlayer1->setMovie(myedmovie);
    // The preview shows the picture at 1/2.2 of its size: 720 x 576 gives 327 x 261, which
    // showpicturesize then fits into its box.
    showpicturesize(QSize(int(myedmovie->MovieWidth() / 2.2), int(myedmovie->MovieHeight() / 2.2)));
    preview.setMovie(clip, myedmovie->frameRate());
    MyController->Maximum = int(myedmovie->TimeDuration());
    MyController->value = 0;

    const QString in = grid.Cell(row, PlaylistColumn::InPoint);
    const QString out = grid.Cell(row, PlaylistColumn::OutPoint);
    // An empty or "0" point means the whole clip, so the out point becomes the scratch movie's
    // full duration.
    const bool wholeIn = in.isEmpty() || in == QStringLiteral("0");
    const bool wholeOut = out.isEmpty() || out == QStringLiteral("0");
    // The points in seconds become frames as the program movie makes them when the item airs.
    const FrameRate frames = myedmovie->frameRate();
    inpoint = wholeIn ? 0 : double(frames.framesFromSeconds(textValue(in)));
    outpoint = wholeOut ? double(myedmovie->TimeDuration())
                        : double(frames.framesFromSeconds(textValue(out)));
    updatetimes();
    preview.setTimeValue(qint64(inpoint));
    // The level is set only when the meter set-up returns 0 and finds a sound track. An empty
    // Level cell means 256, and values are clamped to 0..512. The bar shows what the track reports
    // back: 300 puts the thumb at 212. The blocker keeps volscroll_ValueChanged from setting it a
    // second time.
    if (iometer->initeq(meterTracks(preview)) == 0 && iometer->myeqtrack) {
        const QString text = grid.Cell(row, PlaylistColumn::Level);
        const int level = std::clamp(text.isEmpty() ? 256 : int(textValue(text)), 0, 512);
        iometer->myeqtrack->setTrackVolume(level);
        const int heard = iometer->myeqtrack->TrackVolume();
        const QSignalBlocker quiet(volscroll);
        volscroll->setValue(512 - heard);
        vol_dis->setText(QStringLiteral("Lev:") + QString::number(heard));
    }
    return true;
}

void EdIOWin::updatetimes()
{
    if (!myedmovie) {
        return;
    }
    // The movie's selection marks the segment from the in point for out minus in frames, and the
    // preview draws it.
    myedmovie->setSelectionLengthFramesMBS(qint64(outpoint - inpoint));
    myedmovie->setSelectionStartFramesMBS(qint64(inpoint));
    MoviePlayer1->Refresh();
    const Globals &g = Globals::get();
    inpoint_dis->setText(g.framestodistime(inpoint));
    outpoint_dis->setText(g.framestodistime(outpoint));
    eddur_dis->setText(g.framestodistime(outpoint - inpoint));
    edcur_dis->setText(g.framestodistime(double(preview.TimeValue())));
}

void EdIOWin::showcurrenttime()
{
    if (myedmovie) {
        edcur_dis->setText(Globals::get().framestodistime(double(preview.TimeValue())));
    }
}

// ---- Preview, points and level ----
void EdIOWin::showpicturesize(QSize size)
{
    // No larger than its box, its shape kept: a PAL picture (327 x 261) would run over the play
    // button and the slider's ticks below it. Centred across the box, at its top.
    if (size.width() > kPreviewBox.width() || size.height() > kPreviewBox.height()) {
        // A 327 x 261 picture scaled into 320 x 216 with its shape kept becomes 270 x 216.
        size.scale(kPreviewBox.size(), Qt::KeepAspectRatio);
    }
    // The fitted picture is centred across the box: (320 - 270) / 2 = 25, so its corner is at (33,
    // 12).
    const QPoint corner(kPreviewBox.left() + (kPreviewBox.width() - size.width()) / 2,
                        kPreviewBox.top());
    // The place is given in window coordinates and shifted into the parent's, as make does.
    MoviePlayer1->setGeometry(
        QRect(corner, size).translated(-MoviePlayer1->parentWidget()->mapTo(this, QPoint(0, 0))));
}

// Without a scratch movie (nothing loaded yet) the preview controls do nothing.

void EdIOWin::MoviePlayer1_Stop()
{
    showcurrenttime();
    // The meter timer runs only while the preview plays, and the last time shown is the frame
    // where it stopped.
    updateeq.setMode(Timer::ModeOff);
}

void EdIOWin::MoviePlayer1_Play()
{
    updateeq.setMode(Timer::ModeMultiple);
}

// "Set In" and "Set Out": the point and its mark on the slider take the frame on screen. The two
// points are compared only by OK, so the operator may set them in either order.
void EdIOWin::setpoint(double &point, double &mark)
{
    // point is the dialog's own in or out point, and mark is the slider's mark for it; both take
    // the preview's current frame.
    if (!myedmovie) {
        return;
    }
    point = double(preview.TimeValue());
    mark = point;
    updatetimes();
    MyController->update();
}

// "Go In" and "Go Out": the preview and the slider's thumb move to the point's whole frame.
void EdIOWin::gotopoint(double point)
{
    if (!myedmovie) {
        return;
    }
    // A fractional point is truncated to its whole frame for both the preview and the slider.
    preview.setTimeValue(qint64(point));
    MyController->value = int(qint64(point));
    MyController->update();
}

void EdIOWin::BevelButton1_Action()
{
    setpoint(inpoint, MyController->inpoint);
}

void EdIOWin::BevelButton2_Action()
{
    setpoint(outpoint, MyController->outpoint);
}

void EdIOWin::BevelButton3_Action()
{
    gotopoint(inpoint);
}

void EdIOWin::BevelButton4_Action()
{
    gotopoint(outpoint);
}

// The level is the preview's; without a sound track only the display follows.
void EdIOWin::volscroll_ValueChanged()
{
    // The bar is inverted: a value of 100 gives a level of 412, and the top gives 512.
    const int level = 512 - volscroll->value();
    if (iometer->myeqtrack) {
        iometer->myeqtrack->setTrackVolume(level);
    }
    vol_dis->setText(QStringLiteral("Lev:") + QString::number(level));
}

void EdIOWin::BevelButton5_Action()
{
    // The handler is called directly once, with signals blocked. The level then applies even when
    // the bar already stood at 256 and no valueChanged would come.
    const QSignalBlocker quiet(volscroll);
    volscroll->setValue(256);
    volscroll_ValueChanged();
}

void EdIOWin::updateeq_Action()
{
    iometer->update();
}

void EdIOWin::MyController_ValueChanged()
{
    if (!myedmovie) {
        return;
    }
    // The slider's value is the preview's time, in the same frames as the points.
    preview.setTimeValue(MyController->value);
    showcurrenttime();
}

void EdIOWin::BevelButton6_Action()
{
    if (!myedmovie) {
        return;
    }
    // The preview's Stop and Play events follow.
    if (preview.Rate() > 0) {
        BevelButton6->setIcon(Pictures::playicon());
        preview.Stop();
    } else {
        BevelButton6->setIcon(Pictures::pauseicon());
        preview.Play();
    }
}

void EdIOWin::BevelButton7_Action()
{
    if (myedmovie) {
        // The preview moves one frame back or forward, and the time display follows.
        preview.step(-1);
        showcurrenttime();
    }
}

void EdIOWin::BevelButton8_Action()
{
    if (myedmovie) {
        preview.step(1);
        showcurrenttime();
    }
}
