/*
 * Builds the Preferences dialog out of controls placed one by one at fixed pixel rectangles, then
 * moves settings between those controls and the Globals and Automation singletons. The constructor
 * builds the six tab pages through CreatePages, which hands two of them to CreateGeneralPage and
 * CreateLinkPages, and then adds OK and Cancel. getsettings copies the singletons into the
 * controls; the constructor does not call it, so the controls keep their built-in first values
 * until it runs. OK runs putsettings: checkpeers first, then every control back into the
 * singletons and their preference keys, the file write, the automation reconnect and dismiss.
 * Cancel, Escape and any close all end in dismiss.
 */
#include "settings/prefs_win.h"

#include "console/CaptionFont.h"
#include "console/Window1.h"
#include "core/EasyPrefs.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "platform/DialogService.h"
#include "platform/media/EditableMovie.h"
#include "schedule/CustomCellListbox.h"
#include "settings/NetworkAddress.h"
#include "sync/Automation.h"
#include "sync/autowin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>

namespace {
// Shared by the switcher-position pop-up, the label table's rows and the "Switcher Label #n" keys,
// so all three cover the same inputs; row r of each stands for input r+1.
constexpr int kLabelCount = 12; // switcher inputs 1 to 12

// getsettings chooses the row by the text of Globals::gridfontsize, so a stored size missing from
// this list (say 30) matches no row, and OK then stores whichever row is showing.
const char *const kFontSizes[] = {"12", "14", "16", "18", "20", "22", "24", "28", "32", "36", "48"};
// Matched without regard to case in getsettings; OK stores the row's own spelling, so a stored
// "sony" comes back as "Sony".
const char *const kAsRunFormats[] = {"Base", "Sony", "CHAMP"};

// The automation panel (sync/autowin) is fetched here, which opens it beside the main window when
// closed, and its switcher buttons take the labels.
void refreshAutomationPanel()
{
    autowin::beside(Window1::get()).refreshlabels();
}

// Places w at a rectangle given in the dialog's coordinates, whatever its parent.
template <class W> W *place(QWidget *dialog, W *w, int left, int top, int width, int height)
{
    // mapTo gives the parent's origin in dialog coordinates, and subtracting it turns the dialog
    // rectangle into one in the parent's coordinates. For a parent whose origin is at (20,45),
    // left 61 becomes x 41. The parent must already have its final position, which is why
    // CreatePages lays out the tab widget before any place call.
    const QPoint origin = w->parentWidget()->mapTo(dialog, QPoint(0, 0));
    w->setGeometry(left - origin.x(), top - origin.y(), width, height);
    return w;
}

// The layout counts a point of type as a pixel, as the screens it was drawn for did.
void setPointSize(QWidget *w, int points)
{
    // Only the size changes; the family and other attributes of the widget's current font stay.
    QFont font = w->font();
    font.setPixelSize(points);
    w->setFont(font);
}

// Gives the widget the application's default font back, in place of the 12-pixel type it would
// take from its page.
void useSystemSize(QWidget *w)
{
    w->setFont(QApplication::font());
}

// A sunken horizontal rule; its thickness comes from the rectangle place gives it.
QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A root folder's path, in small type over several lines.
StaticText *pathLabel(QWidget *parent)
{
    auto *label = new StaticText(parent);
    setPointSize(label, 10);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A "Choose" button in 9-pixel type, used by both root-folder groups.
BevelButton *chooseButton(QWidget *parent)
{
    auto *button = new BevelButton(QStringLiteral("Choose"), parent);
    setPointSize(button, 9);
    return button;
}

// A caption; those that end in a colon stand right-aligned before their control.
StaticText *caption(QWidget *parent, const QString &text)
{
    auto *label = new StaticText(text, parent);
    if (text.endsWith(QLatin1Char(':'))) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return label;
}

// Chooses the first row whose text matches; with no match the choice stays as it was.
void chooseMatching(PopupMenu *pop, const QString &text, Qt::CaseSensitivity cs)
{
    for (int i = 0; i < pop->count(); ++i) {
        if (pop->itemText(i).compare(text, cs) == 0) {
            pop->setCurrentIndex(i);
            return;
        }
    }
}

int wholeValue(const QLineEdit *field)
{
    // Text is turned into a number only here, at OK; none of the fields read through this carry a
    // validator, so whatever numberFromText returns for empty or non-numeric text is what gets
    // stored.
    return EasyPrefs::numberFromText(field->text());
}
} // namespace

prefs_win::prefs_win()
{
    Menubar2::get().attach(this);
    setWindowTitle(QStringLiteral("Preferences"));
    // Closing this dialog never counts toward quitting the application when it is the last window
    // to close.
    setAttribute(Qt::WA_QuitOnClose, false);
    // With only the title hint under CustomizeWindowHint the frame shows no close, minimise or
    // maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Blocks input to every other window of the application while it is shown.
    setWindowModality(Qt::ApplicationModal);
    // The size the hand-placed rectangles were laid out for; resizing would leave them where they
    // are.
    setFixedSize(609, 398);
    // Children inherit this 12-pixel type unless a helper gives them another size.
    setPointSize(this, 12);

    // The pages come before the buttons, and SWlabels_list1_Open below needs the table that
    // CreatePages makes.
    CreatePages();

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setGeometry(520, 362, 69, 20);
    // Return in any field activates OK.
    PushButton1->setDefault(true);
    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setGeometry(439, 362, 69, 20);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    SWlabels_list1_Open();
    // Runs last, once every caption on every page exists.
    fitCaptions(this);
}

void prefs_win::CreatePages()
{
    TabPanel1 = new QTabWidget(this);
    // The tab titles keep the system font while the pages set their own 12-pixel type.
    useSystemSize(TabPanel1);
    QWidget *pages[6];
    const QString titles[] = {QStringLiteral("Content Folders"),
                              QStringLiteral("General"),
                              QStringLiteral("Logging"),
                              QStringLiteral("Relay"),
                              QStringLiteral("Automation"),
                              QStringLiteral("Switcher Labels")};
    for (int i = 0; i < 6; ++i) {
        // Made without a parent; addTab gives each page to the tab widget. The order here sets the
        // tab indexes named in the header.
        pages[i] = new QWidget;
        setPointSize(pages[i], 12);
        TabPanel1->addTab(pages[i], titles[i]);
    }
    TabPanel1->setGeometry(20, 19, 569, 321);
    // Lay the pages out now, so controls can be placed in the dialog's coordinates.
    QResizeEvent laidOut(TabPanel1->size(), QSize());
    // sendEvent delivers the resize synchronously, so the pages already have their positions when
    // the place calls below map them.
    QCoreApplication::sendEvent(TabPanel1, &laidOut);

    QWidget *folders = pages[0];
    GroupBox1 = place(
        this, new QGroupBox(QStringLiteral("Video Clips Root Folder"), folders), 51, 70, 507, 101);
    // This button is a child of the group box while BevelButton2 is a child of the page; place
    // maps either parent the same way, so both land at their dialog rectangles.
    BevelButton1 = place(this, chooseButton(GroupBox1), 61, 97, 45, 22);
    // Only shows the path: the operator changes it through the Choose button, never by typing.
    basepathed = place(this, pathLabel(folders), 112, 99, 420, 63);
    Separator2 = place(this, separator(folders), 40, 183, 529, 4);
    GroupBox2 = place(
        this, new QGroupBox(QStringLiteral("Schedules Root Folder"), folders), 51, 205, 507, 101);
    BevelButton2 = place(this, chooseButton(folders), 61, 232, 45, 22);
    schedpathed = place(this, pathLabel(folders), 112, 232, 420, 63);
    connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
    connect(BevelButton2, &QPushButton::clicked, this, [this] { BevelButton2_Action(); });

    CreateGeneralPage(pages[1]);

    StaticText10 =
        place(this, caption(pages[2], QStringLiteral("Log File Format:")), 43, 98, 111, 20);
    asrunpop = place(this, new PopupMenu(pages[2]), 166, 98, 223, 20);
    for (const char *format : kAsRunFormats) {
        asrunpop->addItem(QString::fromLatin1(format));
    }

    CreateLinkPages(pages[3], pages[4]);

    // No rows yet; getsettings makes the twelve rows each time it runs.
    SWlabels_list1 = place(this, new QTableWidget(0, 2, pages[5]), 38, 78, 224, 242);
    // Inside its page, as far from the tab's frame below as from the frame at its left, so its
    // scroll bar shows whole: the page's layout keeps it there once the page has its size.
    const QRect labels = SWlabels_list1->geometry();
    SWlabels_list1->setFixedWidth(labels.width());
    auto *labelsPlace = new QHBoxLayout(pages[5]);
    // The bottom margin takes the left margin's value, which keeps the table as far above the tab
    // frame as it stands from the left edge.
    labelsPlace->setContentsMargins(labels.left(), labels.top(), 0, labels.left());
    labelsPlace->addWidget(SWlabels_list1, 0, Qt::AlignLeft);
    useSystemSize(SWlabels_list1);
    SWlabels_list1->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Label")});
    // Column 0 already holds the input number, so the row header would repeat it.
    SWlabels_list1->verticalHeader()->hide();
    // "#" stays 40 pixels wide and "Label" takes the rest of the fixed width.
    SWlabels_list1->horizontalHeader()->resizeSection(0, 40);
    SWlabels_list1->horizontalHeader()->setStretchLastSection(true);
    SWlabels_list1->setSelectionMode(QAbstractItemView::SingleSelection);
    SWlabels_list1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Twelve rows do not fit its height: it scrolls.
    SWlabels_list1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SWlabels_list1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SWlabels_list1->setDragEnabled(false);

    // Each new dialog opens on "Content Folders".
    TabPanel1->setCurrentIndex(0);
}

void prefs_win::CreateGeneralPage(QWidget *page)
{
    StaticText7 =
        place(this, caption(page, QStringLiteral("Schedule Font Size:")), 43, 75, 123, 20);
    fontpop = place(this, new PopupMenu(page), 178, 74, 80, 20);
    for (const char *size : kFontSizes) {
        fontpop->addItem(QString::fromLatin1(size));
    }
    StaticText18 =
        place(this, caption(page, QStringLiteral("Background Color:")), 304, 75, 123, 20);
    // A colour swatch that starts white until getsettings paints it; the event filter sends
    // presses on it to bkgndrect_MouseDown.
    bkgndrect = place(this, new Rectangle(page), 439, 69, 32, 32);
    bkgndrect->setFillColor(Qt::white);
    bkgndrect->installEventFilter(this);
    Separator3 = place(this, separator(page), 43, 107, 532, 4);

    StaticText9 = place(this, caption(page, QStringLiteral("Audio:")), 37, 129, 123, 20);
    showaudioed =
        place(this, new CheckBox(QStringLiteral("Show Audio Meters"), page), 184, 130, 171, 20);
    useSystemSize(showaudioed);
    StaticText6 = place(this, caption(page, QStringLiteral("Output Level:")), 134, 161, 127, 20);
    audioslide = place(this, new QSlider(Qt::Horizontal, page), 307, 165, 90, 16);
    // The volume range for the program movie, read and written through VolumeMBS and setVolumeMBS.
    audioslide->setRange(0, 255);
    audioslide->setSingleStep(1);
    // A click in the groove moves the level 20 steps.
    audioslide->setPageStep(20);
    audioslide->setTracking(false); // the value arrives when the operator lets go
    // The handler sets the program movie's volume at once; Cancel does not set it back.
    connect(audioslide, &QSlider::valueChanged, this, [this] { audioslide_ValueChanged(); });
    audioed = place(this, new StaticText(page), 409, 165, 34, 20);
    Separator4 = place(this, separator(page), 37, 199, 538, 5);

    const QString retryHelp = QStringLiteral(
        "This is how many ticks (1/60th seconds) the app will wait to retry opening a schedule or "
        "clip if it fails. This is probably only useful in a Main/Mirror situation with a XSAN "
        "where files tend to return as \"busy\" for a fraction of a second when being accessed by "
        "mutliple stations.");
    StaticText4 = place(this, caption(page, QStringLiteral("SyncBuffer:")), 83, 216, 73, 20);
    StaticText4->setToolTip(retryHelp);
    // No validator: any text is accepted here and converted only at OK.
    syncbufed = place(this, new QLineEdit(page), 172, 215, 58, 22);
    syncbufed->setToolTip(retryHelp);
    // Only a hint: nothing fills the field with 60 when it is empty.
    StaticText5 =
        place(this, new StaticText(QStringLiteral("(default 60)"), page), 235, 216, 74, 20);
    setPointSize(StaticText5, 9);
    Separator5 = place(this, separator(page), 37, 255, 538, 1);
    valformatcheck = place(
        this, new CheckBox(QStringLiteral("Validate AV File Format"), page), 168, 266, 265, 20);
    valformatcheck->setToolTip(QStringLiteral(
        "When this option is on the application will not allow the user to add a clip to the "
        "playlist that does not match the currently selected output format. NTSC or PAL and "
        "usually 48k audio."));
}

void prefs_win::CreateLinkPages(QWidget *relay, QWidget *automation)
{
    StaticText8 = place(this, caption(relay, QStringLiteral("Relay Server:")), 70, 97, 123, 20);
    userelayed = place(this, new CheckBox(QStringLiteral("Use Relay"), relay), 201, 96, 80, 20);
    usesync =
        place(this, new CheckBox(QStringLiteral("Startup using Sync"), relay), 201, 122, 152, 20);
    StaticText1 = place(this, caption(relay, QStringLiteral("Relay Server IP:")), 201, 161, 91, 20);
    // Checked by checkpeers only while "Use Relay" is ticked.
    relayiped = place(this, new QLineEdit(relay), 302, 160, 124, 22);
    StaticText3 = place(this, caption(relay, QStringLiteral("Workstation:")), 201, 226, 91, 20);
    // Stored as Globals::mymac under the "WorkstationID" key.
    workstationed = place(this, new QLineEdit(relay), 302, 228, 124, 18);

    StaticText12 = place(this, caption(automation, QStringLiteral("Automation:")), 47, 67, 91, 20);
    autooncheck = place(this, new CheckBox(QStringLiteral("On"), automation), 141, 66, 81, 20);
    useSystemSize(autooncheck);
    // After the click, not during the press: a message box opened by the press would take the
    // release, and the box would stay as it was.
    connect(autooncheck, &QCheckBox::clicked, this, [this] { autooncheck_Action(); });
    StaticText17 = place(this,
                         caption(automation, QStringLiteral("Use video countdown from live:")),
                         217,
                         66,
                         193,
                         20);
    usevidcountdowncheck =
        place(this, new CheckBox(QStringLiteral("On"), automation), 422, 65, 100, 20);
    useSystemSize(usevidcountdowncheck);
    StaticText11 =
        place(this, caption(automation, QStringLiteral("Channel ID:")), 112, 102, 91, 20);
    channeled = place(this, new QLineEdit(automation), 206, 101, 35, 22);
    // Accepts an empty field or a single digit: "7" goes in, and a second digit is refused as it
    // is typed.
    channeled->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]?")), channeled));
    StaticText13 =
        place(this, caption(automation, QStringLiteral("TAVRO DC Address:")), 313, 100, 112, 20);
    // Checked as a host or address only while automation is ticked, as is the port field below.
    autoadressed = place(this, new QLineEdit(automation), 428, 99, 143, 22);
    useSystemSize(autoadressed);
    StaticText14 =
        place(this, caption(automation, QStringLiteral("TAVRO DC Port:")), 313, 125, 112, 20);
    autoported = place(this, new QLineEdit(automation), 428, 125, 54, 22);
    useSystemSize(autoported);
    StaticText16 = place(
        this, caption(automation, QStringLiteral("Server Input on Switcher:")), 41, 127, 162, 20);
    // Row i stands for switcher input i+1; getsettings and putsettings convert between the two.
    chswpositioned = place(this, new PopupMenu(automation), 206, 127, 80, 20);
    useSystemSize(chswpositioned);
    for (int i = 1; i <= kLabelCount; ++i) {
        chswpositioned->addItem(QString::number(i));
    }
    StaticText19 =
        place(this, caption(automation, QStringLiteral("GPI ON Delay:")), 41, 187, 162, 20);
    // Both GPI delay fields are plain text until wholeValue converts them at OK.
    gpioned = place(this, new QLineEdit(automation), 205, 185, 55, 22);
    useSystemSize(gpioned);
    StaticText20 =
        place(this, caption(automation, QStringLiteral("GPI OFF Delay:")), 41, 217, 162, 20);
    gpioffed = place(this, new QLineEdit(automation), 205, 215, 55, 22);
    useSystemSize(gpioffed);
}

// Only reads the singletons; nothing is stored or applied until putsettings.
void prefs_win::getsettings()
{
    const Globals &g = Globals::get();
    const Automation &a = Automation::get();
    basepathed->setText(g.mybasepath);
    schedpathed->setText(g.schedbasepath);
    showaudioed->setChecked(g.showaudio);
    relayiped->setText(g.relayip);
    channeled->setText(g.channelid);
    userelayed->setChecked(g.userelay);
    usesync->setChecked(g.usesyncstart);
    valformatcheck->setChecked(g.valformat);
    workstationed->setText(g.mymac);
    syncbufed->setText(QString::number(g.syncbuffer));

    // Showing the level is not a change of it: the slider reports only the operator's moves.
    const bool hasMovie = bool(g.activemovie);
    // Without a program movie the slider is disabled at 0 and the number beside it is blank.
    audioslide->setEnabled(hasMovie);
    {
        const QSignalBlocker quiet(audioslide);
        audioslide->setValue(hasMovie ? g.activemovie->VolumeMBS() : 0);
    }
    audioed->setText(hasMovie ? QString::number(g.activemovie->VolumeMBS()) : QString());

    autooncheck->setChecked(a.automationon);
    autoadressed->setText(a.autoaddress);
    autoported->setText(QString::number(a.autoport));
    // A switcher position the pop-up cannot show (edited into the file) chooses no row; OK then
    // keeps it.
    chswpositioned->setCurrentIndex(
        a.chswposition >= 1 && a.chswposition <= kLabelCount ? a.chswposition - 1 : -1);
    usevidcountdowncheck->setChecked(a.usevidcountdown);
    gpioned->setText(QString::number(a.gpionparam));
    gpioffed->setText(QString::number(a.gpioffparam));

    // Emptied first, so a second call does not append twelve more rows.
    SWlabels_list1->setRowCount(0);
    for (int i = 1; i <= kLabelCount; ++i) {
        const int row = SWlabels_list1->rowCount();
        SWlabels_list1->insertRow(row);
        auto *number = new QTableWidgetItem(QString::number(i));
        // The number column is read-only; only column 1 takes edits.
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        SWlabels_list1->setItem(row, 0, number);
        SWlabels_list1->setItem(row, 1, new QTableWidgetItem(a.switchlabels.value(i)));
    }

    // Compared as text, so a stored 18 chooses the row "18".
    chooseMatching(fontpop, QString::number(g.gridfontsize), Qt::CaseSensitive);
    chooseMatching(asrunpop, g.asrunformat, Qt::CaseInsensitive);
    bkgndrect->setFillColor(g.backgroundcolor);
}

bool prefs_win::checkpeers()
{
    struct Check
    {
        bool used; // the link that reaches this peer is switched on
        bool ok;
        QWidget *field;
        QString message;
    };

    const bool relay = userelayed->isChecked();
    const bool automation = autooncheck->isChecked();
    // Every message is built up front, whether or not its link is on; the order of the array is
    // the order in which faults are reported.
    const Check checks[] = {
        {relay,
         NetworkAddress::isHostOrAddress(relayiped->text()),
         relayiped,
         QStringLiteral("The Relay Server IP \"%1\" is not an IP address or a host name.")
             .arg(relayiped->text())},
        {automation,
         NetworkAddress::isHostOrAddress(autoadressed->text()),
         autoadressed,
         QStringLiteral("The TAVRO DC Address \"%1\" is not an IP address or a host name.")
             .arg(autoadressed->text())},
        {automation,
         NetworkAddress::portFromText(autoported->text()).has_value(),
         autoported,
         QStringLiteral("The TAVRO DC Port \"%1\" is not a port: enter a number from 1 to 65535.")
             .arg(autoported->text())},
    };
    for (const Check &check : checks) {
        // Only the first fault is reported, and nothing after it is checked.
        if (check.used && !check.ok) {
            MsgBox(check.message);
            // Each checked field is a direct child of its tab page, so its parent is the page to
            // bring forward.
            TabPanel1->setCurrentWidget(check.field->parentWidget());
            check.field->setFocus();
            return false;
        }
    }
    return true;
}

bool prefs_win::putsettings()
{
    // Checked before any property changes, so a refused OK leaves Globals, Automation and the file
    // untouched.
    if (!checkpeers()) {
        return false;
    }
    Globals &g = Globals::get();
    Automation &a = Automation::get();
    EasyPrefs &prefs = EasyPrefs::get();
    Window1 &main = Window1::get();

    g.channelid = channeled->text();
    prefs.SetPrefString(QStringLiteral("Channel ID"), g.channelid);
    g.mybasepath = basepathed->text();
    g.schedbasepath = schedpathed->text();
    prefs.SetPrefString(QStringLiteral("Clip Base Path"), g.mybasepath);
    prefs.SetPrefString(QStringLiteral("Schedule Root"), g.schedbasepath);
    // Compared without regard to case: an address that differs only in letter case keeps the old
    // text and does not change the timer's mode.
    if (relayiped->text().compare(g.relayip, Qt::CaseInsensitive) != 0) {
        g.relayip = relayiped->text();
        main.recon.setMode(Timer::ModeMultiple); // one attempt on the new address, in 5 s
    }
    prefs.SetPrefString(QStringLiteral("Relay IP"), g.relayip);
    g.userelay = userelayed->isChecked();
    prefs.SetPrefBoolean(QStringLiteral("Use Relay"), g.userelay);
    g.usesyncstart = usesync->isChecked();
    prefs.SetPrefBoolean(QStringLiteral("Sync On Start"), g.usesyncstart);
    g.valformat = valformatcheck->isChecked();
    g.showaudio = showaudioed->isChecked();
    prefs.SetPrefBoolean(QStringLiteral("Show Audio"), g.showaudio);
    // Row -1 (no row chosen) keeps the current position, which is still stored below.
    if (chswpositioned->currentIndex() >= 0) {
        a.chswposition = chswpositioned->currentIndex() + 1;
    }
    prefs.SetPrefNumber(QStringLiteral("Channel Switcher Position"), a.chswposition);
    g.mymac = workstationed->text();
    prefs.SetPrefString(QStringLiteral("WorkstationID"), g.mymac);
    g.syncbuffer = wholeValue(syncbufed);
    prefs.SetPrefNumber(QStringLiteral("SyncBuffer"), g.syncbuffer);
    prefs.SetPrefBoolean(QStringLiteral("Validate File Format"), g.valformat);
    // The level stored is the level every later output set-up gives its program movie. Without a
    // program movie the level read at start-up stays.
    if (g.activemovie) {
        // By now the slider has already set this volume on the movie, so the stored level is the
        // one last chosen.
        g.initaudiolevel = g.activemovie->VolumeMBS();
    }
    prefs.SetPrefNumber(QStringLiteral("AudioLevel"), g.initaudiolevel);

    // The pop-up's text becomes the number: row "24" stores 24.
    g.gridfontsize = EasyPrefs::numberFromText(fontpop->currentText());
    prefs.SetPrefNumber(QStringLiteral("Font Size"), g.gridfontsize);
    // The size as start-up gives it (the grid counts it in pixels); its rows grow with it.
    main.CSchedList->setTextSize(g.gridfontsize);
    main.sizecolumns(); // before the automation setting changes: it lays out for the old one
    g.asrunformat = asrunpop->currentText();
    prefs.SetPrefString(QStringLiteral("AsRun Format"), g.asrunformat);

    a.automationon = autooncheck->isChecked();
    prefs.SetPrefBoolean(QStringLiteral("Automation On"), a.automationon);
    a.autoaddress = autoadressed->text();
    prefs.SetPrefString(QStringLiteral("Automation Address"), a.autoaddress);
    // Validated only when automation is on; otherwise whatever wholeValue returns is stored.
    a.autoport = wholeValue(autoported);
    prefs.SetPrefNumber(QStringLiteral("Automation Port"), a.autoport);
    a.usevidcountdown = usevidcountdowncheck->isChecked();
    prefs.SetPrefBoolean(QStringLiteral("Use Video Countdown"), a.usevidcountdown);

    // bkgndrect_MouseDown has already put the chosen colour into Globals; here it is also painted
    // on the main window and stored.
    g.backgroundcolor = bkgndrect->FillColor();
    main.Rectangle1->setFillColor(g.backgroundcolor);
    prefs.SetPrefColor(QStringLiteral("Background Color"), g.backgroundcolor);
    a.gpionparam = wholeValue(gpioned);
    a.gpioffparam = wholeValue(gpioffed);
    prefs.SetPrefNumber(QStringLiteral("GPIONDelay"), a.gpionparam);
    prefs.SetPrefNumber(QStringLiteral("GPIOFFDelay"), a.gpioffparam);
    for (int i = 1; i <= kLabelCount; ++i) {
        const QTableWidgetItem *item = SWlabels_list1->item(i - 1, 1);
        // A row with no item in column 1 stores an empty label.
        a.switchlabels[i] = item ? item->text() : QString();
        prefs.SetPrefString(QStringLiteral("Switcher Label #") + QString::number(i),
                            a.switchlabels[i]);
    }
    // One write of the file, after every key is set.
    prefs.WritePrefsFile();

    if (a.automationon) {
        // Any connection in progress or open is dropped before connecting to the new peer;
        // checkpeers has kept the port between 1 and 65535, so the cast to quint16 keeps its
        // value.
        main.autosocket->abort();
        main.autosocket->connectToHost(a.autoaddress, quint16(a.autoport));
    }
    dismiss();
    // Once the dialog is gone: the panel is placed beside the main window, not kept off a closing
    // dialog.
    if (a.automationon) {
        refreshAutomationPanel();
    }
    return true;
}

void prefs_win::BevelButton1_Action()
{
    Window1::get().choosevidbasepath();
    // The label copies whatever Globals holds once the chooser returns; an empty path leaves it as
    // it was.
    if (!Globals::get().mybasepath.isEmpty()) {
        basepathed->setText(Globals::get().mybasepath);
    }
}

void prefs_win::audioslide_ValueChanged()
{
    const auto &movie = Globals::get().activemovie;
    if (movie) {
        movie->setVolumeMBS(audioslide->value());
    }
    // The label follows the slider even when no movie takes the level.
    audioed->setText(QString::number(audioslide->value()));
}

void prefs_win::BevelButton2_Action()
{
    Window1::get().chooseschedbasepath();
    if (!Globals::get().schedbasepath.isEmpty()) {
        schedpathed->setText(Globals::get().schedbasepath);
    }
}

void prefs_win::autooncheck_Action()
{
    if (autooncheck->isChecked()) {
        // Clearing the box says nothing.
        MsgBox(QStringLiteral("Turning Automation On requires restarting TAVRODV."));
    }
}

void prefs_win::SWlabels_list1_Open()
{
    // A click on a label opens its editor; the input numbers are not editable (their items say so).
    SWlabels_list1->setEditTriggers(
        QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
        | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

bool prefs_win::bkgndrect_MouseDown(int, int)
{
    Globals &g = Globals::get();
    // A cancelled colour dialog gives no value, and the colour stays. A chosen one goes into
    // Globals at once, before OK, so Cancel does not take it back.
    if (const auto chosen = DialogService::current().selectColor(
            g.backgroundcolor, QStringLiteral("Choose a background color"))) {
        g.backgroundcolor = *chosen;
    }
    bkgndrect->setFillColor(g.backgroundcolor);
    // True consumes the press, so the swatch itself never receives it.
    return true;
}

void prefs_win::PushButton1_Action()
{
    // An edit of a label still open is taken: leaving the cell hands its text over.
    SWlabels_list1->setCurrentItem(nullptr);
    // The result is not used: when checkpeers refuses, the dialog simply stays open.
    putsettings();
}

void prefs_win::PushButton2_Action()
{
    dismiss();
}

void prefs_win::reject()
{
    // Escape ends the same way as Cancel, never through QDialog's own reject.
    PushButton2_Action();
}

void prefs_win::dismiss()
{
    // The shared instance lets go of this dialog first, so a later get() builds a new one.
    stopSharing();
    hide();
    // Deletion waits for the event loop, so the button handler that called dismiss can still
    // return through this object.
    deleteLater();
}

bool prefs_win::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses are taken, and only on the swatch; every other event goes on to QDialog.
    if (event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (watched == bkgndrect) {
            return bkgndrect_MouseDown(at.x(), at.y());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void prefs_win::closeEvent(QCloseEvent *event)
{
    // The dialog has no close box; a close from elsewhere is a Cancel.
    event->accept();
    // Accepting lets the close go ahead; dismiss still detaches and deletes the dialog.
    dismiss();
}
