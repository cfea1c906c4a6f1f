// The shared menu bar: its menus and items, how they are enabled and how a choice is dispatched.
#include "core/Menubar2.h"

#include "console/Window1.h"
#include "core/App.h"
#include "core/Globals.h"
#include "info/SplashWin.h"
#include "info/diserror_win.h"
#include "schedule/SCHED_WIN.h"
#include "settings/EasySetupWin.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTest>

namespace {

using Kind = Menubar2::Kind;

// One expected menu item. A separator has a null shortcut; an ordinary item without a shortcut has
// an empty string. autoEnable is also the enabled state expected before any enabling event. index
// stays -1 for items with a unique name; separators that share a name carry the array index that
// item() takes, and it need not follow their order in the menu (File's first Block1 is 1, its
// second is 0).
struct Item
{
    const char *name;
    Kind kind;
    const char *text;
    const char *shortcut; // nullptr: a separator
    bool autoEnable;
    int index = -1;
};

struct Menu
{
    const char *name;
    const char *title;
    bool autoEnable;
    std::vector<Item> items;
};

// Built once as a function-local static. Menus and items are listed in the order the bar holds
// them, and the test compares them position by position.
const std::vector<Menu> &expectedMenus()
{
    static const std::vector<Menu> menus = {
        {"UntitledMenu0",
         "File",
         false,
         {{"menuabout", Kind::AppleMenuItem, "About TAVRO DV", "", true},
          {"UntitledSeparator", Kind::MenuItem, "-", nullptr, true},
          {"MenuChSched", Kind::MenuItem, "Choose Schedule", "Ctrl+O", false},
          {"MenuOpenSched", Kind::MenuItem, "Open Schedule...", "", false},
          {"MenuInsert", Kind::MenuItem, "Insert Schedule ", "Ctrl+I", false},
          {"MenuSaveSched", Kind::MenuItem, "Save Schedule", "", false},
          {"MenuSaveas", Kind::MenuItem, "Save Schedule As...", "", true},
          {"Block1", Kind::MenuItem, "-", nullptr, true, 1},
          {"MenuManAdd", Kind::MenuItem, "Manual Clip Add", "", true},
          {"MenuScanItem", Kind::MenuItem, "Scan Current Item", "", true},
          {"Block1", Kind::MenuItem, "-", nullptr, false, 0},
          {"FileQuit", Kind::QuitMenuItem, "Quit", "Ctrl+Q", true}}},
        {"MenuControl",
         "Control",
         false,
         {{"MenuPlay", Kind::MenuItem, "Play", "Ctrl+P", true},
          {"MenuCue", Kind::MenuItem, "Cue", "Ctrl+C", true},
          {"MenuJump", Kind::MenuItem, "Jump", "Ctrl+J", true},
          {"MenuPause", Kind::MenuItem, "Pause/Unpause", "Ctrl+Z", true},
          {"menupauseend", Kind::MenuItem, "Pause @ End", "Ctrl+E", true},
          {"MenuStop", Kind::MenuItem, "Stop", "", true},
          {"MenuSpacer", Kind::MenuItem, "-", nullptr, true, 0},
          {"MenuShiftUp", Kind::MenuItem, "Shift Up", "Ctrl+U", true},
          {"MenuShiftDwn", Kind::MenuItem, "Shift Down", "Ctrl+D", true},
          {"MenuSpacer", Kind::MenuItem, "-", nullptr, true, 1},
          {"MenuReload", Kind::MenuItem, "Reload", "Ctrl+R", true}}},
        {"MenuDV",
         "DV",
         false,
         {{"MenuPAL", Kind::MenuItem, "PAL", "", false},
          {"MenuNTSC", Kind::MenuItem, "NTSC", "", false},
          {"blank", Kind::MenuItem, "-", nullptr, false, 0},
          {"MenuDVOpen", Kind::MenuItem, "ResetDVOut", "", false},
          {"MenuSetOutput", Kind::MenuItem, "Configure Output", "", true}}},
        {"MenuOptions",
         "Options",
         false,
         {{"MenuMirrorVideo", Kind::MenuItem, "Mirror Video", "", true},
          {"MenuInteractive", Kind::MenuItem, "Interactive", "", true},
          {"MenuPrefs", Kind::PrefsMenuItem, "Preferences...", "", true},
          {"MenuRelNotes", Kind::AppleMenuItem, "Release Notes", "", true},
          {"blank", Kind::MenuItem, "-", nullptr, true, 2},
          {"MenuDebug", Kind::MenuItem, "Debug", "", false},
          {"ShowMovieStats", Kind::MenuItem, "Show Movie Stats", "", true}}},
        {"AutomationMenu",
         "Automation",
         true,
         {{"ShowAutoWin", Kind::MenuItem, "Show Automation Window", "", true},
          {"mneudumplogoreg", Kind::MenuItem, "Dump Logo Reg", "", true}}},
    };
    return menus;
}

class Menubar2Test : public TavroTest
{
};

TEST_F(Menubar2Test, FiveMenusWithTheirItemsTextsShortcutsAndKinds)
{
    Menubar2 &bar = Menubar2::get();
    const QList<QMenu *> menus = bar.menus();
    // Asserted rather than expected, so the indexing into menus below stays in range.
    ASSERT_EQ(menus.size(), int(expectedMenus().size()));
    for (size_t m = 0; m < expectedMenus().size(); ++m) {
        const Menu &expected = expectedMenus()[m];
        QMenu *menu = menus[int(m)];
        SCOPED_TRACE(expected.title);
        EXPECT_EQ(menu->title(), QLatin1String(expected.title));
        EXPECT_EQ(menu->menuAction()->objectName(), QLatin1String(expected.name));
        // item() also finds a menu by the name of its own action.
        EXPECT_EQ(bar.item(QLatin1String(expected.name)), menu->menuAction());
        EXPECT_EQ(bar.autoEnabled(menu->menuAction()), expected.autoEnable);
        EXPECT_TRUE(menu->menuAction()->isEnabled()) << "a menu always opens";

        const QList<QAction *> actions = menu->actions();
        ASSERT_EQ(actions.size(), int(expected.items.size()));
        for (size_t i = 0; i < expected.items.size(); ++i) {
            const Item &e = expected.items[i];
            QAction *action = actions[int(i)];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(action->objectName(), QLatin1String(e.name));
            EXPECT_EQ(action->text(), QLatin1String(e.text));
            EXPECT_EQ(action->isSeparator(), e.shortcut == nullptr);
            // A null shortcut and an empty one both compare with the empty key sequence.
            EXPECT_EQ(action->shortcut(),
                      QKeySequence(e.shortcut ? QLatin1String(e.shortcut) : QLatin1String("")));
            EXPECT_EQ(bar.kind(action), e.kind);
            EXPECT_EQ(bar.autoEnabled(action), e.autoEnable);
            EXPECT_EQ(action->isEnabled(), e.autoEnable) << "before any enabling event";
            EXPECT_FALSE(action->isChecked());
            // The lookup takes the name and, for a separator, its array index; every other item
            // passes -1.
            EXPECT_EQ(bar.item(QLatin1String(e.name), e.index), action);
        }
    }
    // Names are found without regard to letter case; a separator array by its index.
    EXPECT_EQ(bar.item("MENUABOUT"), bar.item("menuabout"));
    // Index 0 of Block1 is the eleventh action in File, the later of its two separators.
    EXPECT_EQ(bar.item("Block1", 0), bar.menus()[0]->actions().at(10));
    EXPECT_EQ(bar.item("NoSuchItem"), nullptr);
    // Cue and Pause own Ctrl+C and Ctrl+Z: there is no Edit menu.
    EXPECT_EQ(bar.item("MenuCue")->shortcut(), QKeySequence::fromString("Ctrl+C"));
}

// After Window1::get() every item that is not a separator is enabled, even those whose autoEnable
// is false.
TEST_F(Menubar2Test, TheMainWindowShowsTheBarAndEnablesEveryItem)
{
    Window1 &w = Window1::get();
    QMenuBar *shown = w.menuBar();
    QStringList titles;
    for (QAction *title : shown->actions()) {
        titles << title->text();
    }
    EXPECT_EQ(titles, QStringList({"File", "Control", "DV", "Options", "Automation"}));
    for (QAction *item : Menubar2::get().items()) {
        if (!item->isSeparator()) {
            EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
        }
    }
    // The enabling event runs again before a menu opens; it never disables.
    w.MenuPAL()->setEnabled(false);
    // Menu 2 is DV, whose PAL item was just disabled; its aboutToShow signal runs the enabling
    // event again.
    Q_EMIT Menubar2::get().menus().at(2)->aboutToShow();
    EXPECT_TRUE(w.MenuPAL()->isEnabled());
    EXPECT_FALSE(w.blank(0)->isEnabled()) << "no code enables a separator";
}

TEST_F(Menubar2Test, OtherWindowsTakeTheItemsShortcutsWithoutABarOfTheirOwn)
{
    Window1::get();
    SCHED_WIN &chooser = SCHED_WIN::get();
    // The chooser carries the bar's items as its own actions, so their shortcuts work there;
    // separators are left out.
    EXPECT_TRUE(chooser.actions().contains(Menubar2::get().item("MenuPlay")));
    EXPECT_FALSE(chooser.actions().contains(Menubar2::get().item("Block1", 0)));
    // No QMenuBar child is made: the items arrive as actions only.
    EXPECT_EQ(chooser.findChild<QMenuBar *>(), nullptr);
    for (QWidget *window :
         std::initializer_list<QWidget *>{&diserror_win::get(), &SplashWin::get()}) {
        EXPECT_TRUE(window->actions().contains(Menubar2::get().item("MenuPlay")));
    }
    // The first-run setup has no menu bar.
    EXPECT_TRUE(EasySetupWin::get().actions().isEmpty());
}

TEST_F(Menubar2Test, AChoiceRunsTheWindowsHandlerThenTheApplications)
{
    // choose() runs the main window's handler for an item, then the application's, so both the
    // window and the App must exist.
    App app;
    Window1::get();
    Globals &g = Globals::get();
    Menubar2 &bar = Menubar2::get();

    // The application's items, whichever window is active.
    bar.choose("MNEUDUMPLOGOREG");
    // The name is matched regardless of case, and the dump writes ten lines to the captured
    // console.
    EXPECT_EQ(console.size(), 10);
    EXPECT_EQ(console.first(), "TAVRO DV Logo Register 0");

    // "MenuAbout" reaches the item "menuabout".
    bar.choose("menuabout");
    // The About item opens the shared splash window and shows it.
    ASSERT_TRUE(SplashWin::exists());
    EXPECT_TRUE(SplashWin::get().isVisible());

    // The Quit item: the window's handler, once the operator has said Quit, stops playout,
    // then the framework quits.
    int quits = 0;
    // Replacing quit lets the test count the framework quit instead of quitting.
    bar.quit = [&] { ++quits; };
    g.videostate = "PLAYING";
    dialogs.answers = {true};
    bar.choose("FileQuit");
    // Playout is stopped and the framework quit runs exactly once.
    EXPECT_EQ(g.videostate, "STOPPED");
    EXPECT_EQ(quits, 1);

    // ResetDVOut is enabled and does nothing.
    const QStringList before = console;
    bar.choose("MenuDVOpen");
    EXPECT_EQ(console, before);

    // Without the main window nothing enables or handles its items.
    Window1::destroy();
    // With the window destroyed, MenuDebug stays disabled after the choice and mydebug stays
    // false, and Pause leaves the state STOPPED.
    bar.item("MenuDebug")->setEnabled(false);
    bar.choose("MenuDebug");
    EXPECT_FALSE(bar.item("MenuDebug")->isEnabled());
    EXPECT_FALSE(g.mydebug);
    bar.choose("MenuPause");
    EXPECT_EQ(g.videostate, "STOPPED");
}

TEST_F(Menubar2Test, AShortcutChoosesItsItemInTheActiveWindow)
{
    Window1 &w = Window1::get();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Ctrl+E is the Pause @ End shortcut; both the flag and its button follow it.
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(Globals::get().pauseatend);
    EXPECT_TRUE(w.Pauseend_bt->isChecked());
}

} // namespace

// Each menu as it opens: its separators are drawn as lines alone, though their items keep the
// text "-" (a style draws a separator's text beside its line).
TEST_F(Menubar2Test, SeparatorsAreDrawnWithoutTheirText)
{
    // Proxies the application's style and records the text of each separator menu item it draws.
    class Recorder : public QProxyStyle
    {
    public:
        using QProxyStyle::QProxyStyle;

        void drawControl(ControlElement element,
                         const QStyleOption *option,
                         QPainter *painter,
                         const QWidget *widget) const override
        {
            const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
            // qstyleoption_cast returns null for options that are not menu items, so the item
            // check guards the field read.
            if (element == CE_MenuItem && item
                && item->menuItemType == QStyleOptionMenuItem::Separator) {
                separatorTexts.append(item->text);
            }
            QProxyStyle::drawControl(element, option, painter, widget);
        }

        // It is mutable because drawControl is const.
        mutable QStringList separatorTexts;
    };

    for (QMenu *menu : Menubar2::get().menus()) {
        SCOPED_TRACE(menu->title().toStdString());
        // Built from the current style's name, so the menu draws as it would without the recorder.
        auto *recorder = new Recorder(QApplication::style()->name());
        // setStyle takes no ownership, so the recorder is deleted after the menu is set back to
        // the application style below.
        menu->setStyle(recorder);
        menu->popup(QPoint(0, 0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // repaint draws at once, so the recorder holds its entries before the checks.
        menu->repaint();
        int separators = 0;
        for (const QAction *action : menu->actions()) {
            // Only visible separators are drawn, so only they are counted.
            separators += action->isSeparator() && action->isVisible() ? 1 : 0;
            if (action->isSeparator()) {
                EXPECT_EQ(action->text(), QStringLiteral("-"));
            }
        }
        // Texts are recorded exactly when the menu has a visible separator.
        EXPECT_EQ(recorder->separatorTexts.size() > 0, separators > 0);
        for (const QString &text : recorder->separatorTexts) {
            EXPECT_EQ(text, QString());
        }
        menu->hide();
        menu->setStyle(nullptr);
        delete recorder;
    }
}
