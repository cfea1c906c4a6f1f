// Renders "Item Settings" offscreen with a clip loaded and played for a while in its preview, the
// level meter reading its sound, into a PNG file: tavrodv_editor_screenshot <folder>. The clip is
// made by the ffmpeg tool in a temporary folder, which is also the program's home while it runs.
#include "console/Window1.h"
#include "core/Globals.h"
#include "editor/EdIOWin.h"
#include "platform/ManualClock.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "sync/Automation.h"
#include "tests/media/DvFixture.h"
#include "tests/support/ScreenshotMain.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTextStream>

namespace {
bool fail(const QString &why)
{
    QTextStream(stderr) << why << "\n";
    return false;
}

bool shoot(const QString &path, ManualClock &clock)
{
    Globals &g = Globals::get();
    g.mytimescale = 25;
    g.fps = 25;
    g.fhour = 1500;
    g.mybasepath = QDir::home().filePath(QStringLiteral("Clips"));
    const QString folder = g.mybasepath + QStringLiteral("/Promos");
    QDir().mkpath(folder);
    // Four seconds of FFmpeg's moving test picture with a tone.
    if (DvFixture::make(
            folder, QStringLiteral("station-id.dv"), true, 100, QStringLiteral("testsrc2"))
            .isEmpty()) {
        return fail(QStringLiteral("cannot make the clip with ffmpeg"));
    }
    Automation::get().automationon = false;
    CustomCellListbox &grid = *Window1::get().CSchedList;
    grid.AddRow();
    grid.setCell(0, PlaylistColumn::Location, QStringLiteral("Promos"));
    grid.setCell(0, PlaylistColumn::Name, QStringLiteral("station-id.dv"));
    grid.setCell(0, PlaylistColumn::Duration, QStringLiteral("3.2"));
    grid.setCell(0, PlaylistColumn::InPoint, QStringLiteral("0.4"));
    grid.setCell(0, PlaylistColumn::OutPoint, QStringLiteral("3.6"));
    grid.setCell(0, PlaylistColumn::Level, QStringLiteral("300"));
    grid.setListIndex(0);
    Window1::get().cschededitio_MouseDown(0, 0);
    if (!EdIOWin::exists()) {
        return fail(QStringLiteral("the editor did not open"));
    }
    EdIOWin &editor = EdIOWin::get();
    // A second and a half of play from the in point, the meter following the sound, then a stop
    // (the time display catches up; the meter keeps what it read last).
    QTest::mouseClick(editor.BevelButton6, Qt::LeftButton);
    for (int ms = 0; ms < 1500; ms += 10) {
        clock.advance(10);
        editor.preview.settle();
    }
    clock.advance(5);
    QTest::mouseClick(editor.BevelButton6, Qt::LeftButton);
    editor.preview.settle();
    QApplication::processEvents();
    const bool saved = editor.grab().save(path);
    EdIOWin::destroy();
    return saved || fail(QStringLiteral("cannot write ") + path);
}
} // namespace

int main(int argc, char **argv)
{
    return screenshotMain(argc, argv, QStringLiteral("item-settings.png"), shoot);
}
