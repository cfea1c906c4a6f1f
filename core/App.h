#pragma once

#include <functional>

class QString;

// The application object: opens the program and handles the three menu commands that belong to
// the application rather than to a window.
class App
{
public:
    static constexpr int MajorVersion = TAVRODV_VERSION_MAJOR;
    static constexpr int MinorVersion = TAVRODV_VERSION_MINOR;
    static constexpr int BugVersion = TAVRODV_VERSION_BUG;

    // Binds the three handlers to the shared menu bar, for the object's lifetime.
    App();
    ~App();
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    // The console lines of the program's start and the present moment in Globals::globalcurtime.
    void Event_Open();

    // Menu commands; each returns false, so the menu goes on as usual.
    // "ShowAutoWin": shows the automation panel.
    bool _ShowAutoWin_Action();
    // "mneudumplogoreg": writes the ten entries of the logo state list to the console.
    bool _mneudumplogoreg_Action();
    // "MenuRelNotes": opens the release notes with the desktop's viewer.
    bool _MenuRelNotes_Action();

    // The handler of an application menu item by its name (letter case ignored); empty for others.
    std::function<bool()> menuHandler(const QString &itemName);
};
