/*
 * Builds the program's five menus once, in the constructor, and records every title and item in
 * m_entries with its kind, automatic enabling and index, which the lookups item, entry, kind and
 * autoEnabled search in creation order. A chosen item goes first to handlers bound by name with
 * AddMenuHandler, then to the application's lookup, and last, for a quit item, to quit. Enablers
 * registered with setEnableMenuItems run before any menu shows and before choose triggers an item,
 * so enabled states are current. attach shows the same menus on each main window and gives other
 * windows the item actions.
 */
#include "core/Menubar2.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStyleOptionMenuItem>

namespace {
// Every item name in this file is matched without regard to letter case: "menupal" finds
// "MenuPAL".
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Items whose check mark shows a state (video standard, mirroring, the monitor's controller,
// debug).
bool carriesCheckMark(const QString &name)
{
    // Only these five names become checkable; every other item triggers without a check mark.
    for (const char *checked :
         {"MenuPAL", "MenuNTSC", "MenuMirrorVideo", "MenuInteractive", "MenuDebug"}) {
        if (sameName(name, QLatin1String(checked))) {
            return true;
        }
    }
    return false;
}

// A menu of the bar: a separator is drawn as a line alone. Its item keeps the framework's text "-",
// which a style would otherwise draw beside the line as a section's title.
class BarMenu : public QMenu
{
public:
    using QMenu::QMenu;

protected:
    // The base class fills the option first; only then is a separator's text cleared.
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override
    {
        QMenu::initStyleOption(option, action);
        if (action->isSeparator()) {
            option->text.clear();
        }
    }
};

// An Apple item named "menuabout" takes the About role and other Apple items, such as Release
// Notes, the application-specific role; Qt uses these roles to place items in the platform's
// application menu.
QAction::MenuRole roleOf(Menubar2::Kind kind, const char *name)
{
    switch (kind) {
    case Menubar2::Kind::AppleMenuItem:
        return sameName(QLatin1String(name), QStringLiteral("menuabout"))
                   ? QAction::AboutRole
                   : QAction::ApplicationSpecificRole;
    case Menubar2::Kind::PrefsMenuItem:
        return QAction::PreferencesRole;
    case Menubar2::Kind::QuitMenuItem:
        return QAction::QuitRole;
    case Menubar2::Kind::MenuItem:
        break;
    }
    return QAction::NoRole;
}

} // namespace

Menubar2::Menubar2()
{
    // The default quit closes every window and ends the event loop; it runs only for a quit item
    // no handler took.
    quit = [] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    };
    // The call order sets the order of the menus on every bar, since attach adds m_menus in
    // sequence.
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled6();
}

Menubar2::~Menubar2()
{
    // The menus own their items; a window's bar only shows them.
    qDeleteAll(m_menus);
}

QMenu *Menubar2::addMenu(const char *name, const char *text, bool autoEnable)
{
    auto *menu = new BarMenu(QString::fromUtf8(text));
    menu->setObjectName(QLatin1String(name));
    QAction *title = menu->menuAction();
    title->setObjectName(QLatin1String(name));
    // A title is never disabled: a menu opens whenever one of its items may be enabled.
    m_entries.push_back({title, Kind::MenuItem, autoEnable, -1});
    m_menus.append(menu);
    // Refreshes every item's enabled state just before the menu opens.
    connect(menu, &QMenu::aboutToShow, this, &Menubar2::runEnablers);
    return menu;
}

void Menubar2::addItems(const QString &menuName, std::initializer_list<ItemSpec> specs)
{
    // The menu of that name must already have been added by addMenu.
    QMenu *menu = item(menuName)->menu();
    for (const ItemSpec &spec : specs) {
        auto *action = new QAction(menu);
        action->setObjectName(QLatin1String(spec.name));
        action->setEnabled(spec.autoEnable);
        action->setText(QString::fromUtf8(spec.text));
        // A null shortcut marks a separator; an empty one is an ordinary item with no key.
        if (spec.shortcut) {
            action->setShortcut(QKeySequence(QLatin1String(spec.shortcut)));
        } else {
            action->setSeparator(true);
        }
        action->setMenuRole(roleOf(spec.kind, spec.name));
        action->setCheckable(carriesCheckMark(action->objectName()));
        connect(action, &QAction::triggered, this, [this, action] {
            // Check marks are the handlers' to set: undo the toggle Qt made before this signal.
            if (action->isCheckable()) {
                const QSignalBlocker quiet(action);
                action->setChecked(!action->isChecked());
            }
            const QString name = action->objectName();
            // Iterates a copy so that a handler binding another one does not disturb the loop; a
            // handler returning false lets the next one, then the application, try.
            for (const Binding &binding : std::vector<Binding>(m_bindings)) {
                if (binding.owner && sameName(binding.name, name) && binding.handler()) {
                    return;
                }
            }
            if (m_application) {
                if (const Handler handler = m_application(name); handler && handler()) {
                    return;
                }
            }
            // Reached only when nothing returned true: an unhandled quit item still quits.
            if (entry(action) && entry(action)->kind == Kind::QuitMenuItem && quit) {
                quit();
            }
        });
        // The index tells apart items that share a name: "Block1" comes twice, index 1 then 0, so
        // item("Block1", 0) gives the second and item("Block1") the first.
        m_entries.push_back({action, spec.kind, spec.autoEnable, spec.index});
        menu->addAction(action);
    }
}

// Names, kinds, texts, shortcuts and automatic enabling as the program has always shown them; a
// separator has the text "-" and no shortcut (nullptr).
void Menubar2::Untitled1()
{
    // The title's false automatic enabling is recorded but never disables the title.
    addMenu("UntitledMenu0", "File", false);
    addItems(QStringLiteral("UntitledMenu0"),
             {
                 {"menuabout", Kind::AppleMenuItem, "About TAVRO DV", "", true, -1},
                 {"UntitledSeparator", Kind::MenuItem, "-", nullptr, true, -1},
                 {"MenuChSched", Kind::MenuItem, "Choose Schedule", "Ctrl+O", false, -1},
                 {"MenuOpenSched", Kind::MenuItem, "Open Schedule...", "", false, -1},
                 {"MenuInsert", Kind::MenuItem, "Insert Schedule ", "Ctrl+I", false, -1},
                 {"MenuSaveSched", Kind::MenuItem, "Save Schedule", "", false, -1},
                 {"MenuSaveas", Kind::MenuItem, "Save Schedule As...", "", true, -1},
                 {"Block1", Kind::MenuItem, "-", nullptr, true, 1},
                 {"MenuManAdd", Kind::MenuItem, "Manual Clip Add", "", true, -1},
                 {"MenuScanItem", Kind::MenuItem, "Scan Current Item", "", true, -1},
                 {"Block1", Kind::MenuItem, "-", nullptr, false, 0},
                 {"FileQuit", Kind::QuitMenuItem, "Quit", "Ctrl+Q", true, -1},
             });
}

void Menubar2::Untitled2()
{
    addMenu("MenuControl", "Control", false);
    addItems(QStringLiteral("MenuControl"),
             {
                 {"MenuPlay", Kind::MenuItem, "Play", "Ctrl+P", true, -1},
                 {"MenuCue", Kind::MenuItem, "Cue", "Ctrl+C", true, -1},
                 {"MenuJump", Kind::MenuItem, "Jump", "Ctrl+J", true, -1},
                 {"MenuPause", Kind::MenuItem, "Pause/Unpause", "Ctrl+Z", true, -1},
                 {"menupauseend", Kind::MenuItem, "Pause @ End", "Ctrl+E", true, -1},
                 {"MenuStop", Kind::MenuItem, "Stop", "", true, -1},
                 {"MenuSpacer", Kind::MenuItem, "-", nullptr, true, 0},
                 {"MenuShiftUp", Kind::MenuItem, "Shift Up", "Ctrl+U", true, -1},
                 {"MenuShiftDwn", Kind::MenuItem, "Shift Down", "Ctrl+D", true, -1},
                 {"MenuSpacer", Kind::MenuItem, "-", nullptr, true, 1},
                 {"MenuReload", Kind::MenuItem, "Reload", "Ctrl+R", true, -1},
             });
}

void Menubar2::Untitled3()
{
    addMenu("MenuDV", "DV", false);
    addItems(QStringLiteral("MenuDV"),
             {
                 {"MenuPAL", Kind::MenuItem, "PAL", "", false, -1},
                 {"MenuNTSC", Kind::MenuItem, "NTSC", "", false, -1},
                 {"blank", Kind::MenuItem, "-", nullptr, false, 0},
                 {"MenuDVOpen", Kind::MenuItem, "ResetDVOut", "", false, -1},
                 {"MenuSetOutput", Kind::MenuItem, "Configure Output", "", true, -1},
             });
}

void Menubar2::Untitled4()
{
    addMenu("MenuOptions", "Options", false);
    addItems(QStringLiteral("MenuOptions"),
             {
                 {"MenuMirrorVideo", Kind::MenuItem, "Mirror Video", "", true, -1},
                 {"MenuInteractive", Kind::MenuItem, "Interactive", "", true, -1},
                 {"MenuPrefs", Kind::PrefsMenuItem, "Preferences...", "", true, -1},
                 {"MenuRelNotes", Kind::AppleMenuItem, "Release Notes", "", true, -1},
                 {"blank", Kind::MenuItem, "-", nullptr, true, 2},
                 {"MenuDebug", Kind::MenuItem, "Debug", "", false, -1},
                 {"ShowMovieStats", Kind::MenuItem, "Show Movie Stats", "", true, -1},
             });
}

void Menubar2::Untitled6()
{
    addMenu("AutomationMenu", "Automation", true);
    addItems(QStringLiteral("AutomationMenu"),
             {
                 {"ShowAutoWin", Kind::MenuItem, "Show Automation Window", "", true, -1},
                 {"mneudumplogoreg", Kind::MenuItem, "Dump Logo Reg", "", true, -1},
             });
}

// The first entry in creation order whose name matches, with any index when index is negative;
// nullptr when none does.
QAction *Menubar2::item(const QString &name, int index) const
{
    for (const Entry &e : m_entries) {
        if (sameName(e.action->objectName(), name) && (index < 0 || e.index == index)) {
            return e.action;
        }
    }
    return nullptr;
}

QList<QAction *> Menubar2::items() const
{
    QList<QAction *> all;
    for (const Entry &e : m_entries) {
        all.append(e.action);
    }
    return all;
}

const Menubar2::Entry *Menubar2::entry(const QAction *item) const
{
    for (const Entry &e : m_entries) {
        if (e.action == item) {
            return &e;
        }
    }
    return nullptr;
}

// An action not made here reads as a plain item.
Menubar2::Kind Menubar2::kind(const QAction *item) const
{
    const Entry *e = entry(item);
    return e ? e->kind : Kind::MenuItem;
}

bool Menubar2::autoEnabled(const QAction *item) const
{
    const Entry *e = entry(item);
    return e && e->autoEnable;
}

// Each main window gets a new bar holding the shared menus; any other window gets no bar (nullptr)
// but the item actions, titles and separators left out, so their shortcuts work there.
QMenuBar *Menubar2::attach(QWidget *window)
{
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        auto *bar = new QMenuBar(main);
        bar->setObjectName(QStringLiteral("Menubar2"));
        for (QMenu *menu : std::as_const(m_menus)) {
            bar->addMenu(menu);
        }
        main->setMenuBar(bar);
        return bar;
    }
    for (const Entry &e : m_entries) {
        if (!e.action->menu() && !e.action->isSeparator()) {
            window->addAction(e.action);
        }
    }
    return nullptr;
}

void Menubar2::AddMenuHandler(QObject *owner, const QString &name, Handler handler)
{
    // Bindings whose owner is gone are pruned at each registration; earlier bindings of a name are
    // asked before later ones.
    std::erase_if(m_bindings, [](const Binding &b) { return b.owner.isNull(); });
    m_bindings.push_back({owner, name, std::move(handler)});
}

void Menubar2::setApplicationHandlers(std::function<Handler(const QString &)> lookup)
{
    m_application = std::move(lookup);
}

void Menubar2::setEnableMenuItems(QObject *owner, std::function<void()> enable)
{
    // Enablers whose owner is gone are pruned at each registration.
    std::erase_if(m_enablers, [](const auto &e) { return e.first.isNull(); });
    m_enablers.emplace_back(owner, std::move(enable));
}

void Menubar2::runEnablers()
{
    // A copy, so an enabler that registers another does not disturb the loop.
    const auto enablers = m_enablers;
    for (const auto &[owner, enable] : enablers) {
        if (owner) {
            enable();
        }
    }
}

// A null item does nothing.
void Menubar2::choose(QAction *item)
{
    if (!item) {
        return;
    }
    // Enablers run first, so a disabled item, a title or a separator is never triggered; trigger
    // then reaches the dispatch above, which undoes a checkable item's toggle.
    runEnablers();
    if (item->isEnabled() && !item->menu() && !item->isSeparator()) {
        item->trigger();
    }
}

void Menubar2::choose(const QString &name, int index)
{
    choose(item(name, index));
}
