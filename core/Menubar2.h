#pragma once

#include "platform/SharedInstance.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The program's one menu bar: File, Control, DV, Options and Automation. Its menus and items are
// shared by every window that carries it, so a check mark or an enabled state shows the same in
// each. Choosing an item, from whichever window, runs the handler a window bound to the item's
// name, then (when that one did not handle it) the application's; items are found by name without
// regard to letter case. Command shortcuts are Ctrl shortcuts.
class Menubar2 : public QObject, public SharedInstance<Menubar2>
{
    Q_OBJECT

public:
    // The framework's item kinds: the application-menu items, Preferences and Quit take their
    // places where the platform has an application menu; elsewhere they stay in their own menus.
    enum class Kind { MenuItem, AppleMenuItem, PrefsMenuItem, QuitMenuItem };
    // A menu command's handler: true when it handled the command.
    using Handler = std::function<bool()>;

    // The shared instance (get(), exists(), destroy()), built on first use; destroyed at the end
    // of the program, and by tests for a fresh bar.
    ~Menubar2() override;

    // The five menus, in order.
    QList<QMenu *> menus() const { return m_menus; }

    // A menu title or an item by name; members of a separator array ("Block1", "MenuSpacer",
    // "blank") by name and index. nullptr when there is none.
    QAction *item(const QString &name, int index = -1) const;
    // Every title and item, in the order they were built.
    QList<QAction *> items() const;
    Kind kind(const QAction *item) const;
    // Whether the framework enables the item by itself; the others wait for an enabling event.
    bool autoEnabled(const QAction *item) const;

    // Lets window carry the bar. A main window (QMainWindow) shows it as its menu bar, which is
    // returned; any other window takes the items' shortcuts while it is active, without a bar of
    // its own (nullptr).
    QMenuBar *attach(QWidget *window);

    // Binds handler to the items named name, while owner lives.
    void AddMenuHandler(QObject *owner, const QString &name, Handler handler);
    // The application object's handlers, by item name; empty for an item it does not handle.
    void setApplicationHandlers(std::function<Handler(const QString &)> lookup);
    // Runs before a menu of the bar opens, while owner lives (the main window's enabling event).
    void setEnableMenuItems(QObject *owner, std::function<void()> enable);

    // Runs the item's command as a choice from the menu: the bound handler, then the
    // application's, then the framework's own part (Quit quits). Disabled items do nothing.
    void choose(QAction *item);
    void choose(const QString &name, int index = -1);

    // The framework's quit that follows the Quit item's handlers: closes every window, then ends
    // the event loop. Tests replace it.
    std::function<void()> quit;

private:
    friend class SharedInstance<Menubar2>;
    Menubar2();
    // The builders, one a menu, run by the constructor in this order.
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();
    void Untitled6();

    struct Entry
    {
        QAction *action;
        Kind kind;
        bool autoEnable;
        int index; // -1 unless a member of a separator array
    };

    struct ItemSpec
    {
        const char *name;
        Kind kind;
        const char *text;
        const char *shortcut; // "" none; nullptr for a separator
        bool autoEnable;
        int index;
    };

    QMenu *addMenu(const char *name, const char *text, bool autoEnable);
    void addItems(const QString &menuName, std::initializer_list<ItemSpec> specs);
    void runEnablers();
    const Entry *entry(const QAction *item) const;

    struct Binding
    {
        QPointer<QObject> owner;
        QString name;
        Handler handler;
    };

    QList<QMenu *> m_menus;
    std::vector<Entry> m_entries;
    std::vector<Binding> m_bindings;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_enablers;
    std::function<Handler(const QString &)> m_application;
};
