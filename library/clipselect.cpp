#include "library/clipselect.h"

#include "console/CGridSort.h"
#include "console/CaptionFont.h"
#include "console/NameCells.h"
#include "console/NearestFont.h"
#include "console/SuperMovSlider.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "library/ClipFolders.h"
#include "platform/DialogService.h"
#include "platform/WindowPlacement.h"
#include "platform/media/Movie.h"
#include "platform/media/MoviePlayer.h"
#include "schedule/CustomCellListbox.h"
#include "sync/Automation.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>

#include <climits>

namespace {
// The page panel's origin in window coordinates; page controls are placed from window coordinates.
constexpr QPoint kPanelOrigin(-10, 27);

template <typename T> T *make(QWidget *parent, QRect where, int pointSize = 0)
{
    auto *control = new T(parent);
    if (parent->parentWidget() && parent->parentWidget()->inherits("QStackedWidget")) {
        where.translate(-kPanelOrigin);
    }
    control->setGeometry(where);
    if (pointSize > 0) {
        control->setFont(nearestFont(QStringLiteral("System"), pointSize));
    }
    return control;
}

template <typename T>
T *button(QWidget *parent, const QString &caption, QRect where, int pointSize = 0)
{
    T *b = make<T>(parent, where, pointSize);
    b->setText(caption);
    return b;
}
} // namespace

clipselect::clipselect()
    : QWidget(&Window1::get(), Qt::Tool)
{
    setWindowTitle(QStringLiteral("Clip Browser"));
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(223, 64);
    setMaximumSize(600, 32000);
    // The keyboard is mostly in the playlist beside it: a cut name's tip shows all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    CreateControls();
    fitCaptions(this);
    setKeyboardOrder();
    // The list and the insert buttons stay in sight of a window the program opens beside it, as
    // the main window's list does.
    keepClear({filelist,
               BevelButton1,
               BevelButton3,
               PushButton1,
               PushButton2,
               InsertLive_BT,
               InsertLiveEnd_BT},
              Need::Lists);
    BindEvents();
    filelist->Event_Open();
    LiveSrc_pop_Open();
}

void clipselect::CreateControls()
{
    TabPanel1 = new QStackedWidget(this);
    TabPanel1->setGeometry(QRect(kPanelOrigin, QSize(256, 445)));
    auto *clips = new QWidget(TabPanel1);
    auto *live = new QWidget(TabPanel1);
    TabPanel1->addWidget(clips);
    TabPanel1->addWidget(live);
    TabPanel1->setCurrentIndex(0);

    sourcefolderpop = make<PopupMenu>(clips, {8, 228, 140, 20}, 12);
    clippreview = make<MoviePlayer>(clips, {30, 52, 180, 133});
    BevelButton1 = button<BevelButton>(clips, QStringLiteral("< Insert"), {8, 412, 160, 22}, 12);
    BevelButton3 =
        button<BevelButton>(clips, QStringLiteral("< Insert at End"), {8, 435, 160, 22}, 12);
    PushButton1 = button<QPushButton>(clips, QStringLiteral("All"), {175, 412, 53, 20}, 12);
    PushButton2 = button<QPushButton>(clips, QStringLiteral("All"), {175, 435, 53, 20}, 12);
    BevelButton4 = button<BevelButton>(clips, QStringLiteral("Refresh"), {155, 228, 60, 18}, 11);
    filelist = make<CGridSort>(clips, {8, 251, 220, 157});
    filelist->setFont(nearestFont(QStringLiteral("Geneva"), 12));
    filelist->setCols(3);
    filelist->setRows(0);
    filelist->verticalHeader()->hide();
    filelist->verticalHeader()->setDefaultSectionSize(16);
    filelist->setSelectionBehavior(QAbstractItemView::SelectRows);
    filelist->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filelist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    filelist->setShowGrid(false);
    // A name too long for its column is cut in one line, never wrapped out of its row.
    filelist->setWordWrap(false);
    // Tab leaves the list for the controls around it; the arrow keys choose the clip.
    filelist->setTabKeyNavigation(false);
    // A name too long for its column is cut where it still differs from the other names.
    filelist->setItemDelegateForColumn(
        0, new NameCells(filelist, [this](const QString &name, const QFont &font, int width) {
            return m_names.shown(name, font, width);
        }));
    previewcontrol = make<SuperMovSlider>(clips, {50, 199, 158, 22});
    previewcontrol->small = true;
    previewcontrol->LiveScroll = true;
    previewcontrol->TickMarks = false;
    Canvas1 = make<Canvas>(clips, {28, 202, 16, 16});
    Canvas1->setBackdrop(Pictures::smallplay());
    Canvas1->setFocusPolicy(Qt::TabFocus); // the preview's play button, Space plays or stops
    codecinfo = make<StaticText>(clips, {30, 36, 180, 13}, 9);
    codecinfo->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    InsertLive_BT = button<BevelButton>(live, QStringLiteral("< Insert"), {30, 404, 183, 22});
    InsertLiveEnd_BT =
        button<BevelButton>(live, QStringLiteral("< Insert at End"), {30, 430, 183, 22});
    const QStringList types = {QStringLiteral("Live Timed"),
                               QStringLiteral("Live Hold"),
                               QStringLiteral("Fill to Next Sched")};
    const QRect typePlaces[] = {{40, 131, 152, 20}, {40, 163, 152, 20}, {40, 195, 180, 20}};
    for (int i = 0; i < types.size(); ++i) {
        LiveInsertType_bt.append(button<QRadioButton>(live, types[i], typePlaces[i], 18));
    }
    LiveInsertType_bt[0]->setChecked(true);
    LiveInsertType_bt[2]->setEnabled(false);
    LiveDur_ed = make<QLineEdit>(live, {30, 335, 175, 48}, 36);
    LiveDur_ed->setInputMask(QStringLiteral("99:99:99"));
    LiveDur_ed->setText(QStringLiteral("00:05:00"));
    StaticText1 = make<StaticText>(live, {30, 316, 100, 20});
    StaticText1->setText(QStringLiteral("Duration:"));
    StaticText2 = make<StaticText>(live, {30, 77, 178, 42}, 36);
    StaticText2->setText(QStringLiteral("Live Event"));
    LiveSrc_pop = make<PopupMenu>(live, {30, 270, 171, 20}, 18);
    StaticText3 = make<StaticText>(live, {30, 246, 100, 20});
    StaticText3->setText(QStringLiteral("Source:"));

    clips_bt = button<BevelButton>(this, QStringLiteral("Clips"), {62, 6, 55, 22});
    Live_bt = button<BevelButton>(this, QStringLiteral("Live"), {120, 6, 55, 22});
    Canvas2 = make<Canvas>(this, {8, -1, 21, 21});
    Canvas2->setBackdrop(Pictures::closebutton1());
}

// Tab goes through each page from top to bottom, then to the page buttons.
void clipselect::setKeyboardOrder()
{
    QList<QWidget *> order = {Canvas1,
                              sourcefolderpop,
                              BevelButton4,
                              filelist,
                              BevelButton1,
                              PushButton1,
                              BevelButton3,
                              PushButton2};
    for (QRadioButton *type : std::as_const(LiveInsertType_bt)) {
        order << type;
    }
    order << LiveSrc_pop << LiveDur_ed << InsertLive_BT << InsertLiveEnd_BT << clips_bt << Live_bt;
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void clipselect::BindEvents()
{
    connect(sourcefolderpop, &QComboBox::currentIndexChanged, this, [this] {
        sourcefolderpop_Change();
    });
    connect(BevelButton4, &QPushButton::clicked, this, [this] { BevelButton4_Action(); });
    filelist->Open = [this] { filelist_Open(); };
    connect(filelist, &QTableWidget::itemSelectionChanged, this, [this] {
        filelist_SelectionChanged();
    });
    connect(filelist, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        filelist_CellDblClick(0, 0, column + 1, row + 1);
    });
    preview.setDisplay(clippreview);
    preview.StopEvent = [this] { clippreview_Stop(); };
    previewcontrol->ValueChanged = [this] { previewcontrol_ValueChanged(); };
    Canvas1->MouseDown = [this](int x, int y) { return Canvas1_MouseDown(x, y); };
    connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
    connect(BevelButton3, &QPushButton::clicked, this, [this] { BevelButton3_Action(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    connect(InsertLive_BT, &QPushButton::clicked, this, [this] { InsertLive_BT_Action(); });
    connect(InsertLiveEnd_BT, &QPushButton::clicked, this, [this] { InsertLiveEnd_BT_Action(); });
    for (int i = 0; i < LiveInsertType_bt.size(); ++i) {
        connect(LiveInsertType_bt[i], &QRadioButton::clicked, this, [this, i] {
            LiveInsertType_bt_Action(i);
        });
    }
    connect(clips_bt, &QPushButton::clicked, this, [this] { clips_bt_Action(); });
    connect(Live_bt, &QPushButton::clicked, this, [this] { Live_bt_Action(); });
    Canvas2->MouseDown = [this](int x, int y) { return Canvas2_MouseDown(x, y); };
    Canvas2->installEventFilter(this);
    // Escape, wherever the keys are in the browser, gives them back to the playlist; the browser
    // stays open beside it.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, [] {
        Window1 &main = Window1::get();
        bringForward(&main);
        main.CSchedList->setFocus();
    });
}

// The drawer opens at the main window's left edge, or its right edge, frame to frame.
void clipselect::ShowWithin(QWidget *parent)
{
    placeBeside(parent);
    show();
}

void clipselect::placeBeside(QWidget *parent)
{
    placeBesideOf(this, parent, 0, Side::Left);
}

void clipselect::widenForNames()
{
    // Each column as wide as the style draws its heading and its widest cell whole (the names
    // uncut); the date and the size are sized so already.
    const QAbstractItemView *list = filelist;
    QHeaderView *header = filelist->horizontalHeader();
    int needs = 0;
    for (int column = 0; column < filelist->Cols(); ++column) {
        needs += std::max(header->sectionSizeHint(column), list->sizeHintForColumn(column));
    }
    const int frame = 2 * filelist->frameWidth();
    const bool scrolls = filelist->verticalHeader()->length()
                         > filelist->height() - frame - header->sizeHint().height();
    const int has =
        filelist->width() - frame
        - (scrolls ? filelist->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, filelist)
                   : 0);
    if (needs <= has) {
        return;
    }
    int wanted = std::min(maximumWidth(), width() + needs - has);
    // Standing beside the main window, no wider than the screen leaves beside it (the main window
    // moves over to make the room), so it covers no part of it; covering part of it already (a
    // narrow screen), no wider than the screen.
    if (const QWidget *main = parentWidget(); main && main->screen()) {
        const QRect screen = main->screen()->availableGeometry();
        const QMargins margins = frameMargins(this);
        const int borders = margins.left() + margins.right();
        const int room = screen.width() - main->frameGeometry().width() - borders;
        wanted = std::min(wanted, room >= width() ? room : screen.width() - borders);
    }
    if (wanted <= width()) {
        return;
    }
    resize(wanted, height());
    if (isVisible()) {
        placeBeside(parentWidget());
    }
}

// ---- Window events ----

void clipselect::Event_Open()
{
    const QRect main = Window1::get().geometry();
    setGeometry(x(), main.top(), width(), std::max(minimumHeight(), main.height() - 50));
    if (!Automation::get().automationon) {
        Live_bt->setVisible(false);
        clips_bt->resize(clips_bt->width() * 2, clips_bt->height());
    }
}

bool clipselect::Event_MouseDown(int, int)
{
    return false;
}

void clipselect::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int grow = event->size().width() - kDesignWidth;
    const int rise = event->size().height() - kDesignHeight;
    TabPanel1->resize(256 + grow, 445 + rise);
    filelist->resize(std::max(0, 220 + grow), std::max(0, 157 + rise));
    const QPoint o = -kPanelOrigin;
    BevelButton1->move(QPoint(8, 412 + rise) + o);
    BevelButton3->move(QPoint(8, 435 + rise) + o);
    PushButton1->move(QPoint(175, 412 + rise) + o);
    PushButton2->move(QPoint(175, 435 + rise) + o);
    InsertLive_BT->move(QPoint(30, 404 + rise) + o);
    InsertLiveEnd_BT->move(QPoint(30, 430 + rise) + o);
}

bool clipselect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Canvas2) {
        if (event->type() == QEvent::Enter) {
            Canvas2_MouseEnter();
        } else if (event->type() == QEvent::Leave) {
            Canvas2_MouseExit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Close button ----

bool clipselect::Canvas2_MouseDown(int, int)
{
    Globals::get().lastbrowserpop = sourcefolderpop->currentIndex();
    preview.setMovie(nullptr); // the decoder goes with the window
    hide();
    // The press is still being delivered to the close button: the window goes once it returns.
    stopSharing();
    deleteLater();
    return false;
}

void clipselect::Canvas2_MouseEnter()
{
    Canvas2->setBackdrop(Pictures::closebutton2());
}

void clipselect::Canvas2_MouseExit()
{
    Canvas2->setBackdrop(Pictures::closebutton1());
}

// ---- Source folders and listing ----

void clipselect::scanbase()
{
    const QString root = Globals::get().mybasepath;
    clearpreview();
    sourcefolderpop->clear();
    sourcefolderpop->addItems(ClipFolders::sourceFolders(root));
    if (!root.isEmpty() && sourcefolderpop->count() > 0) {
        sourcefolderpop->setCurrentIndex(0);
    }
}

void clipselect::refreshdirectory()
{
    const QString root = Globals::get().mybasepath;
    addingfiles = true;
    // The listing starts with no row selected: the clip previewed before, perhaps of another
    // folder, is no longer offered.
    clearpreview();
    filelist->clearSelection();
    filelist->setRows(0);
    if (!root.isEmpty()) {
        const QString name = sourcefolderpop->currentText();
        // No selected row, or a folder gone from the disk, lists nothing.
        const QString folder = name.isEmpty() ? QString() : QDir(root).filePath(name);
        currentdirectory =
            folder.isEmpty() ? QDir(root).absolutePath() : QFileInfo(folder).absoluteFilePath();
        const QVector<ClipFolders::Entry> entries = ClipFolders::listFolder(folder);
        filelist->setRows(int(entries.size()));
        for (int i = 0; i < entries.size(); ++i) {
            filelist->setCellText(1, i + 1, entries[i].name);
            filelist->setCellText(2, i + 1, entries[i].date);
            filelist->setCellText(3, i + 1, entries[i].size);
        }
    }
    filelist->Sort(1);
    QStringList names;
    for (int row = 1; row <= filelist->Rows(); ++row) {
        names << filelist->CellText(1, row);
    }
    m_names.setNames(names);
    widenForNames();
    addingfiles = false;
    Window1::get().CSchedList->setFocus();
}

void clipselect::selectfromrunning(const QString &folder, const QString &name)
{
    scanbase();
    for (int i = 0; i < sourcefolderpop->count(); ++i) {
        if (sourcefolderpop->itemText(i).compare(folder, Qt::CaseInsensitive) == 0) {
            sourcefolderpop->setCurrentIndex(i);
            break;
        }
    }
    for (int row = 1; row <= filelist->Rows(); ++row) {
        if (filelist->CellText(1, row).compare(name, Qt::CaseInsensitive) == 0) {
            filelist->selectRow(row - 1);
            break;
        }
    }
}

QString clipselect::shownName(int row)
{
    return m_names.shown(filelist->CellText(1, row),
                         filelist->font(),
                         filelist->columnWidth(0) - NameCells::margins(filelist));
}

void clipselect::sourcefolderpop_Change()
{
    refreshdirectory();
}

void clipselect::BevelButton4_Action()
{
    refreshdirectory();
}

void clipselect::filelist_Open()
{
    const QStringList headings = {
        QStringLiteral("Name"), QStringLiteral("Date"), QStringLiteral("Size")};
    filelist->setHorizontalHeaderLabels(headings);
    // The three columns share the list's width: the date and the size as wide as their texts,
    // the name in what is left, so no column is cut off and no sideways scrolling is needed.
    QHeaderView *header = filelist->horizontalHeader();
    header->setMinimumSectionSize(24);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    filelist->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = filelist->palette();
    colours.setColor(QPalette::Highlight, palette().color(QPalette::Highlight));
    filelist->setPalette(colours);
}

// ---- Preview and format check ----

void clipselect::filelist_SelectionChanged()
{
    const QModelIndexList rows = filelist->selectionModel()->selectedRows();
    if (addingfiles || rows.isEmpty()) {
        return;
    }
    int first = rows.first().row();
    for (const QModelIndex &index : rows) {
        first = std::min(first, index.row());
    }
    const QString name = filelist->CellText(1, first + 1);
    currentfile = QDir(currentdirectory).filePath(name);
    const QFileInfo file(currentfile);
    if (!file.exists()) {
        clearpreview();
        return;
    }
    if (!file.isReadable()) {
        codecinfo->setText(QStringLiteral("Unable to read clip."));
        return;
    }
    std::shared_ptr<Movie> movie = Movie::OpenAsMovieWithFlagsMBS(currentfile, 2050);
    clippreview->setMovie(movie);
    if (!movie) {
        preview.setMovie(nullptr);
        codecinfo->setText(QStringLiteral("Unable to open clip."));
        return;
    }
    // A quarter of the clip's size; this player has no controller bar.
    clippreview->resize(movie->MovieWidth() / 4, movie->MovieHeight() / 4);
    preview.setMovie(movie);
    previewcontrol->Maximum = int(std::min<qint64>(movie->DurationFramesMBS(), INT_MAX));
    previewcontrol->value = 0;
    previewcontrol->update();
    codecinfo->setText(Globals::getinfo(movie.get()));
    if (Globals::get().valformat) {
        checkinfo(file.fileName(), codecinfo->text());
    }
}

// No clip chosen: a black preview, described as nothing, as the browser first opens.
void clipselect::clearpreview()
{
    preview.setMovie(nullptr);
    clippreview->setMovie(nullptr);
    codecinfo->clear();
}

bool clipselect::checkinfo(const QString &fileName, const QString &format)
{
    const QString accepted = Globals::get().vidformat;
    if (accepted.compare(format, Qt::CaseInsensitive) == 0) {
        setInsertButtonsEnabled(true);
        return true;
    }
    QMessageBox box(QMessageBox::Warning,
                    QStringLiteral("Incorrect Clip Format"),
                    QStringLiteral("Incorrect Video or Audio Format"),
                    QMessageBox::Ok);
    box.setInformativeText(QStringLiteral("TAVRODV is currently set to only allow only ") + accepted
                           + QStringLiteral(" formatted clips into a show schedule... the clip you "
                                            "have selected (")
                           + fileName + QStringLiteral(") is a ") + format
                           + QStringLiteral(" formatted clip"));
    DialogService::current().showModal(box);
    setInsertButtonsEnabled(false);
    return false;
}

void clipselect::setInsertButtonsEnabled(bool enabled)
{
    BevelButton1->setEnabled(enabled);
    BevelButton3->setEnabled(enabled);
    PushButton1->setEnabled(enabled);
    PushButton2->setEnabled(enabled);
}

// Stopped by the button or at the end of the clip: the button offers play again.
void clipselect::clippreview_Stop()
{
    Canvas1->setBackdrop(Pictures::smallplay());
    previewcontrol->value = int(preview.TimeMBS());
    previewcontrol->update();
}

void clipselect::previewcontrol_ValueChanged()
{
    preview.setTimeMBS(previewcontrol->value);
}

// Without a clip in the preview the button does nothing.
bool clipselect::Canvas1_MouseDown(int, int)
{
    if (!preview.movie()) {
        return false;
    }
    if (preview.Rate() > 0) {
        Canvas1->setBackdrop(Pictures::smallplay());
        preview.Stop();
    } else {
        Canvas1->setBackdrop(Pictures::smallpause());
        preview.Play();
        previewcontrol->value = int(preview.TimeMBS());
        previewcontrol->update();
    }
    return false;
}

// ---- Pages ----

void clipselect::clips_bt_Action()
{
    TabPanel1->setCurrentIndex(0);
}

void clipselect::Live_bt_Action()
{
    TabPanel1->setCurrentIndex(1);
}
