// Randomized operator sessions: a seeded walk over every operator and remote command, with the
// clock moving on between steps, through the real controller, loader, engine and media layer on the
// manual clock. After every step (and every frame of a clock advance) the station must hold:
//   - at most one engine runs;
//   - while the state is not "STOPPED", an engine runs or a load is in flight;
//   - while playing, the program movie never runs dry when a row that can be played lies ahead
//     (before the end of the list is reached: rows added after it wait for the next start);
// and at the end, once stopped:
//   - every item that aired (a frame of it went out) has exactly one as-run record, in the order
//     they aired, and nothing that never aired has one.
// A failing walk is shrunk to the shortest list of its steps that still fails, printed with its
// seed. TAVRODV_SESSION_SEEDS="first-last" (or seeds and ranges apart by commas) runs those seeds
// instead of the fixed ones (the benchmark script runs thousands).
#include "core/Menubar2.h"
#include "core/SameText.h"
#include "core/VidIdleC.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "schedule/RowTimes.h"
#include "settings/Window2.h"
#include "sync/Automation.h"
#include "tests/core/PlayoutFixture.h"
#include "tests/support/FakeController.h"
#include "tests/support/RelayHub.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <optional>
#include <random>

using namespace PlaylistColumn;

namespace {

enum class Op {
    Advance,
    Play,
    Jump,
    Cue,
    Pause,
    PauseAtEnd,
    Stop,
    Insert,
    Remove,
    MoveUp,
    MoveDown,
    Loop,
    Relay,
    Switch,
    AutoLoad,
    ConfigureOutput,
};

// The kinds of row a session puts in its list.
enum class Row {
    C1,      // 3 s
    C2,      // 4 s
    C3,      // 2 s
    Short,   // 7 frames of c2
    Frame,   // 1 frame of c2
    Missing, // a clip that does not exist
    Bad,     // a file that is no movie: it fails after the SyncBuffer window
    Folder,  // a folder named like a clip
    Live,    // a timed live event of 5 s
    LiveCd,  // a timed live event of 15 s, closed by the countdown
    Hold,    // a held live event
    Count
};

enum class Relay {
    PlayFromStart,
    PauseOn,
    PauseOff,
    PauseAtEndOn,
    PauseAtEndOff,
    Stop,
    LoopOn,
    LoopOff,
    Cue,
    PlayFromSelection,
    Load,
    Reload,
    Count
};

// One step; a, b and c are drawn once, and read against the station as it is when the step runs
// (a row is a modulo of the rows there are), so any sub-list of a walk is a walk too.
struct Step
{
    Op op = Op::Advance;
    int a = 0;
    int b = 0;
    int c = 0;
};

QString describe(const Step &s)
{
    static const char *const names[] = {"advance",
                                        "play",
                                        "jump",
                                        "cue",
                                        "pause",
                                        "pause@end",
                                        "stop",
                                        "insert",
                                        "remove",
                                        "move up",
                                        "move down",
                                        "loop",
                                        "relay",
                                        "switch",
                                        "auto-load",
                                        "configure output"};
    return QStringLiteral("%1(%2,%3,%4)")
        .arg(QLatin1String(names[int(s.op)]))
        .arg(s.a)
        .arg(s.b)
        .arg(s.c);
}

std::vector<Step> walk(quint32 seed)
{
    std::mt19937 random(seed);
    const auto below = [&random](int n) { return int(random() % quint32(n)); };
    std::vector<Step> steps;
    // A list to start with, then the operator, the other stations and the clock.
    const int rows = 3 + below(8);
    for (int i = 0; i < rows; ++i) {
        steps.push_back({Op::Insert, below(100), below(int(Row::Count)), 0});
    }
    const int count = 200 + below(201);

    struct Weighted
    {
        Op op;
        int weight;
    };

    const Weighted weights[] = {{Op::Advance, 34},
                                {Op::Play, 8},
                                {Op::Jump, 3},
                                {Op::Cue, 4},
                                {Op::Pause, 6},
                                {Op::PauseAtEnd, 3},
                                {Op::Stop, 4},
                                {Op::Insert, 7},
                                {Op::Remove, 5},
                                {Op::MoveUp, 3},
                                {Op::MoveDown, 3},
                                {Op::Loop, 4},
                                {Op::Relay, 8},
                                {Op::Switch, 5},
                                {Op::AutoLoad, 2},
                                {Op::ConfigureOutput, 1}};
    int total = 0;
    for (const Weighted &w : weights) {
        total += w.weight;
    }
    for (int i = 0; i < count; ++i) {
        int pick = below(total);
        Op op = Op::Advance;
        for (const Weighted &w : weights) {
            if (pick < w.weight) {
                op = w.op;
                break;
            }
            pick -= w.weight;
        }
        Step step{op, below(1000), below(1000), below(1000)};
        if (op == Op::Advance) {
            // Mostly within an item, sometimes across several, now and then a long while.
            const int kind = below(20);
            step.a = kind < 14   ? 20 + below(2000)
                     : kind < 19 ? 2000 + below(6000)
                                 : 8000 + below(22000);
        }
        steps.push_back(step);
    }
    return steps;
}

} // namespace

class SessionTest : public PlayoutFixture
{
protected:
    static void SetUpTestSuite()
    {
        PlayoutFixture::SetUpTestSuite();
        QFile bad(clipPath(QStringLiteral("bad.dv")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a movie");
        bad.close();
        ASSERT_TRUE(QDir().mkpath(clipPath(QStringLiteral("folder.dv"))));
    }

    // Plays steps on a fresh station; the first broken invariant, with the step it broke at.
    std::optional<QString> play(const std::vector<Step> &steps);

private:
    struct Tracked
    {
        std::shared_ptr<EditableMovie> movie;
        qint64 start = 0;
        qint64 end = 0;
        QString name;
        std::optional<qint64> airedMs; // when its first frame to go out went out
        bool dead = false;             // cut before it could air
    };

    void freshStation();
    void runStep(const Step &step);
    void insertRow(int at, Row kind);
    int rowOf(int pick) const;
    void relay(Relay command, int pick);
    void autoload(int policy, bool fileThere);
    void configureOutput();
    void click(QWidget *button);
    void advance(qint64 ms);
    // What the station must hold at every moment; the broken invariant, if any.
    std::optional<QString> invariants();
    // Marks the items whose frames have gone out; at a clear, the rest of the cut movie's are dead.
    void follow(bool cut);
    std::optional<QString> asRunMatches();
    bool playableAhead() const;
    bool playable(int row) const;
    void writeSchedule(const QString &file, int rows);

    std::unique_ptr<FakeController> m_controller;
    std::vector<Tracked> m_items;
    int m_ids = 0;
    std::optional<QString> m_broken;
    QString m_schedules;
};

void SessionTest::freshStation()
{
    restart();
    m_items.clear();
    m_ids = 0;
    m_broken.reset();
    clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(10, 1, 0)));
    Globals &g = Globals::get();
    openSupportClips();
    g.sync = true;
    g.mybasepath = home() + QStringLiteral("/clips");
    m_schedules = g.mybasepath + QStringLiteral("/Schedules/Monday");
    QDir().mkpath(m_schedules);
    writeSchedule(m_schedules + QStringLiteral("/1000"), 4);
    writeSchedule(m_schedules + QStringLiteral("/1030"), 6);
    // The automation link, for the manual switches: a controller on a loopback port.
    m_controller = std::make_unique<FakeController>();
    Automation &a = Automation::get();
    a.automationon = true;
    a.autoaddress = QStringLiteral("127.0.0.1");
    a.autoport = m_controller->port();
    a.chswposition = 1;
    a.curprogram = 1;
    w->autoconnect();
    waitFor([&] { return a.autosockconnected && m_controller->hasClient(); });
    g.programitems.watch = [this](const ProgramItem *added) {
        if (added) {
            m_items.push_back({Globals::get().activemovie,
                               added->start,
                               added->end,
                               added->name,
                               std::nullopt,
                               false});
        } else {
            follow(true);
        }
    };
    w->show();
}

void SessionTest::writeSchedule(const QString &file, int rows)
{
    QByteArray bytes = "0\r";
    const Row kinds[] = {Row::C1, Row::Missing, Row::C3, Row::Short, Row::Hold, Row::C2};
    for (int i = 0; i < rows; ++i) {
        const Row kind = kinds[i % 6];
        QStringList cells(Count);
        const bool live = kind == Row::Hold;
        const QString clip = kind == Row::C1      ? QStringLiteral("c1.dv")
                             : kind == Row::C3    ? QStringLiteral("c3.dv")
                             : kind == Row::C2    ? QStringLiteral("c2.dv")
                             : kind == Row::Short ? QStringLiteral("c2.dv")
                                                  : QStringLiteral("gone.dv");
        cells[Location] = live ? QStringLiteral("Live") : clipPath(clip);
        cells[Name] = live ? QStringLiteral("Live Event Hold") : clip;
        cells[Duration] = live ? QStringLiteral("0") : QStringLiteral("3");
        cells[ItemId] = QStringLiteral("F%1-%2").arg(QFileInfo(file).fileName()).arg(i);
        cells[InPoint] = QStringLiteral("0");
        cells[OutPoint] = kind == Row::Short ? QStringLiteral("0.28") : QStringLiteral("0");
        cells[AutoString] = QString(38, QLatin1Char('0'));
        bytes += cells.join(QLatin1Char('\t')).toUtf8() + '\r';
    }
    QFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(bytes);
    }
}

void SessionTest::insertRow(int at, Row kind)
{
    CustomCellListbox &grid = *w->CSchedList;
    const int row = at % (grid.ListCount() + 1);
    grid.InsertRow(row);
    QString clip;
    double seconds = 0;
    double in = 0;
    double out = 0;
    switch (kind) {
    case Row::C1:
        clip = QStringLiteral("c1.dv"), seconds = 3;
        break;
    case Row::C2:
        clip = QStringLiteral("c2.dv"), seconds = 4;
        break;
    case Row::C3:
        clip = QStringLiteral("c3.dv"), seconds = 2;
        break;
    case Row::Short:
        clip = QStringLiteral("c2.dv"), seconds = 0.28, out = 0.28;
        break;
    case Row::Frame:
        clip = QStringLiteral("c2.dv"), seconds = 0.04, out = 0.04;
        break;
    case Row::Missing:
        clip = QStringLiteral("gone.dv"), seconds = 5;
        break;
    case Row::Bad:
        clip = QStringLiteral("bad.dv"), seconds = 5;
        break;
    case Row::Folder:
        clip = QStringLiteral("folder.dv"), seconds = 5;
        break;
    default:
        break;
    }
    if (clip.isEmpty()) {
        const bool hold = kind == Row::Hold;
        w->dosetlive(row, hold ? "Live Hold" : "Live Timed", kind == Row::LiveCd ? 15 : 5, 0);
        grid.setCell(row, ItemId, QStringLiteral("S%1").arg(++m_ids));
        if (hold) {
            grid.setCell(row, Duration, QStringLiteral("0"));
        }
    } else {
        grid.setCell(row, Location, clipPath(clip));
        grid.setCell(row, Name, clip);
        grid.setCell(row, Duration, RowTimes::decimalText(seconds));
        grid.setCell(row, ItemId, QStringLiteral("S%1").arg(++m_ids));
        grid.setCell(row, InPoint, RowTimes::decimalText(in));
        grid.setCell(row, OutPoint, RowTimes::decimalText(out));
        grid.setCell(row, AutoString, QString(38, QLatin1Char('0')));
    }
    w->additup(row);
}

int SessionTest::rowOf(int pick) const
{
    const int rows = w->CSchedList->ListCount();
    return rows > 0 ? pick % rows : -1;
}

void SessionTest::click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void SessionTest::relay(Relay command, int pick)
{
    const int row = rowOf(pick);
    const QString name = row >= 0 ? w->CSchedList->Cell(row, Name) : QStringLiteral("none");
    QString line = QStringLiteral("AIR\t1\tOTHER\t");
    switch (command) {
    case Relay::PlayFromStart:
        line += QStringLiteral("PLAYFROMSTART");
        break;
    case Relay::PauseOn:
        line += QStringLiteral("PAUSE\tON");
        break;
    case Relay::PauseOff:
        line += QStringLiteral("PAUSE\tOFF");
        break;
    case Relay::PauseAtEndOn:
        line += QStringLiteral("PAUSE@END\tON");
        break;
    case Relay::PauseAtEndOff:
        line += QStringLiteral("PAUSE@END\tOFF");
        break;
    case Relay::Stop:
        line += QStringLiteral("STOP");
        break;
    case Relay::LoopOn:
        line += QStringLiteral("LOOP\tON");
        break;
    case Relay::LoopOff:
        line += QStringLiteral("LOOP\tOFF");
        break;
    case Relay::Cue:
        line += QStringLiteral("CUE\t") + name;
        break;
    case Relay::PlayFromSelection:
        line += QStringLiteral("PLAYFROMSELECTION\t") + name;
        break;
    case Relay::Load:
        line +=
            pick % 2 ? QStringLiteral("LOAD\tMonday\t1000") : QStringLiteral("LOAD\tMonday\t1030");
        break;
    default:
        line += QStringLiteral("RELOAD");
        break;
    }
    Globals &g = Globals::get();
    g.myrelaybuffer += line.toUtf8() + '\n';
    g.parserelay();
}

void SessionTest::autoload(int policy, bool fileThere)
{
    w->Automode_bt->setChecked(true);
    w->noschedpop->setCurrentIndex(policy % 3);
    const QString file = m_schedules + QStringLiteral("/1030");
    if (!fileThere) {
        QFile::remove(file);
    } else if (!QFile::exists(file)) {
        writeSchedule(file, 6);
    }
    clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(10, 29, 59, 500)));
    advance(1100);
    // The rest of the session stays clear of the next half hour.
    clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(10, 1, 0)));
    w->Automode_bt->setChecked(false);
}

void SessionTest::configureOutput()
{
    Window2 *dialog = Window2::create();
    dialog->SetupComponent(std::make_shared<VideoOutComponent>());
    dialog->PopulateWindow();
    dialog->PopupMenu2->setCurrentIndex(1); // "Apple Firewire PAL"
    Q_EMIT dialog->PopupMenu2->activated(1);
    dialog->show();
    click(dialog->PushButton1);
}

void SessionTest::runStep(const Step &step)
{
    Globals &g = Globals::get();
    Automation &a = Automation::get();
    CustomCellListbox &grid = *w->CSchedList;
    const auto select = [&](int pick) { grid.setListIndex(pick % 5 == 0 ? -1 : rowOf(pick)); };
    switch (step.op) {
    case Op::Advance:
        advance(step.a);
        return;
    case Op::Play:
        select(step.a);
        click(w->PLay_bt);
        break;
    case Op::Jump:
        select(step.a);
        click(w->Jump_bt);
        break;
    case Op::Cue:
        select(step.a);
        click(w->Jpause_bt);
        break;
    case Op::Pause:
        if (w->PAUSE_BT->isVisible()) {
            click(w->PAUSE_BT);
        } else {
            QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        }
        break;
    case Op::PauseAtEnd:
        if (w->Pauseend_bt->isVisible()) {
            click(w->Pauseend_bt);
        } else {
            QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
        }
        break;
    case Op::Stop:
        if (w->STOP_BT->isVisible()) {
            click(w->STOP_BT);
        } else {
            Menubar2::get().choose(QStringLiteral("MenuStop"));
        }
        break;
    case Op::Insert:
        insertRow(step.a, Row(step.b % int(Row::Count)));
        break;
    case Op::Remove:
        grid.setListIndex(rowOf(step.a));
        w->cscheddelete_Action();
        break;
    case Op::MoveUp:
        grid.setListIndex(rowOf(step.a));
        w->cSchedUp_Action();
        break;
    case Op::MoveDown:
        grid.setListIndex(rowOf(step.a));
        w->cSchedDwn_Action();
        break;
    case Op::Loop:
        click(w->Loop_bt);
        break;
    case Op::Relay:
        relay(Relay(step.a % int(Relay::Count)), step.b);
        break;
    case Op::Switch: {
        // Away from this player's input (1) or back to it, with each policy.
        a.onmanswitchfrom = step.a % 4;
        a.onmanswitchto = step.b % 3;
        select(step.c);
        const int input = a.curprogram == a.chswposition ? 2 + step.c % 2 : a.chswposition;
        a.doswitch(input);
        break;
    }
    case Op::AutoLoad:
        autoload(step.a, step.b % 4 != 0);
        return;
    case Op::ConfigureOutput:
        configureOutput();
        break;
    }
    (void)g;
    advance(0);
}

void SessionTest::advance(qint64 ms)
{
    // Frame by frame, so that running dry is seen the moment it happens.
    constexpr qint64 kFrameMs = 40;
    for (qint64 done = 0;;) {
        const qint64 step = std::min(kFrameMs, ms - done);
        clock.advance(step);
        done += step;
        if (!m_broken) {
            m_broken = invariants();
        }
        if (done >= ms || m_broken) {
            return;
        }
    }
}

bool SessionTest::playable(int row) const
{
    const CustomCellListbox &grid = *w->CSchedList;
    const QString location = grid.Cell(row, Location);
    if (location.compare(QLatin1String("Live"), Qt::CaseInsensitive) == 0) {
        return RowTimes::decimalValue(grid.Cell(row, Duration)) >= 1;
    }
    const QString name = grid.Cell(row, Name);
    return name == "c1.dv" || name == "c2.dv" || name == "c3.dv";
}

bool SessionTest::playableAhead() const
{
    const int rows = w->CSchedList->ListCount();
    const int current = w->findrow(w->curid, w->currow, w->currow);
    for (int r = w->Loop_bt->isChecked() ? 0 : std::max(current + 1, 0); r < rows; ++r) {
        if (playable(r)) {
            return true;
        }
    }
    return false;
}

std::optional<QString> SessionTest::invariants()
{
    const Globals &g = Globals::get();
    follow(false);
    if (VidIdleC::runningEngines() > 1) {
        return QStringLiteral("%1 engines run").arg(VidIdleC::runningEngines());
    }
    const bool engine = g.mydvidle && g.mydvidle->isRunning();
    if (!sameText(g.videostate, "STOPPED") && !engine && !w->loadinflight()) {
        return QStringLiteral("\"%1\" with no engine and no load in flight").arg(g.videostate);
    }
    // Once the end of the list is reached (the engine waits for its last frames), rows added or
    // loaded after it wait for the next start.
    if (sameText(g.videostate, "PLAYING") && g.activemovie && g.activemovie->isDry()
        && !w->loadinflight() && !(g.mydvidle && g.mydvidle->listended()) && playableAhead()) {
        return QStringLiteral("the program ran dry at frame %1 with a row to play ahead (row %2 "
                              "\"%3\" of %4, mode %5, %6 items queued)")
            .arg(g.activemovie->TimeValue())
            .arg(w->currow)
            .arg(w->curid)
            .arg(w->CSchedList->ListCount())
            .arg(g.curmode)
            .arg(g.programitems.empty() ? 0 : 1);
    }
    return std::nullopt;
}

void SessionTest::follow(bool cut)
{
    const auto &movie = Globals::get().activemovie;
    for (Tracked &item : m_items) {
        if (item.airedMs || item.dead) {
            continue;
        }
        item.airedMs = item.movie->firstPlayedMsecs(item.start, item.end);
        if (!item.airedMs && (item.movie != movie || cut)) {
            item.dead = true;
        }
    }
}

std::optional<QString> SessionTest::asRunMatches()
{
    follow(false);
    std::vector<const Tracked *> aired;
    for (const Tracked &item : m_items) {
        if (item.airedMs) {
            aired.push_back(&item);
        }
    }
    std::stable_sort(aired.begin(), aired.end(), [](const Tracked *x, const Tracked *y) {
        return *x->airedMs < *y->airedMs;
    });
    QStringList expected;
    for (const Tracked *item : aired) {
        expected << item->name;
    }
    QStringList booked;
    for (const QByteArray &record : Globals::get().asrunbuffer.split('\r')) {
        const QStringList fields = QString::fromUtf8(record).split(QLatin1Char('\t'));
        if (fields.size() >= 5 && fields[2] != QLatin1String("LIVE")) {
            booked << fields[3];
        }
    }
    if (booked != expected) {
        return QStringLiteral("as-run records %1, aired %2")
            .arg(booked.join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
    }
    return std::nullopt;
}

std::optional<QString> SessionTest::play(const std::vector<Step> &steps)
{
    freshStation();
    for (size_t i = 0; i < steps.size(); ++i) {
        runStep(steps[i]);
        if (!m_broken) {
            m_broken = invariants();
        }
        if (m_broken) {
            return QStringLiteral("step %1 %2: %3").arg(i).arg(describe(steps[i]), *m_broken);
        }
    }
    // Stopped, every record is written.
    w->dostop();
    advance(100);
    if (m_broken) {
        return QStringLiteral("at the stop: ") + *m_broken;
    }
    if (const auto wrong = asRunMatches()) {
        return QStringLiteral("at the end: ") + *wrong;
    }
    return std::nullopt;
}

TEST_F(SessionTest, RandomOperatorSessionsKeepTheStationOnAir)
{
    // Twelve walks, and walks that once failed: an unpause or a Loop tick while the engine waited
    // for the end of the list, a switch back right after STOP, an auto-load whose first row failed
    // while the engine ran.
    std::vector<quint32> seeds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1022, 1327, 2184, 6843};
    if (const QByteArray range = qgetenv("TAVRODV_SESSION_SEEDS"); !range.isEmpty()) {
        seeds.clear();
        for (const QByteArray &part : range.split(',')) {
            const QList<QByteArray> ends = part.split('-');
            for (quint32 s = ends.value(0).toUInt(); s <= ends.value(ends.size() - 1).toUInt();
                 ++s) {
                seeds.push_back(s);
            }
        }
    }
    for (const quint32 seed : seeds) {
        std::vector<Step> steps = walk(seed);
        std::optional<QString> failure = play(steps);
        if (!failure) {
            continue;
        }
        // Shrink: drop steps, larger runs first, while the walk still fails.
        for (size_t chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
            for (size_t at = 0; at + chunk <= steps.size();) {
                std::vector<Step> fewer(steps.begin(), steps.begin() + qsizetype(at));
                fewer.insert(fewer.end(), steps.begin() + qsizetype(at + chunk), steps.end());
                if (auto still = play(fewer)) {
                    steps = std::move(fewer);
                    failure = still;
                } else {
                    at += chunk;
                }
            }
        }
        QStringList listed;
        for (const Step &s : steps) {
            listed << describe(s);
        }
        // The shortest walk once more, for the console and the notices it leaves.
        console.clear();
        play(steps);
        ADD_FAILURE() << "seed " << seed << ": " << failure->toStdString() << "\n  " << steps.size()
                      << " steps: " << listed.join(QStringLiteral(", ")).toStdString()
                      << "\n  console: " << console.join(QStringLiteral("\n    ")).toStdString()
                      << "\n  notices: " << notices.join(QStringLiteral(" | ")).toStdString();
    }
}
