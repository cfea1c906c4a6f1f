// The program as a real process, stopped by a signal as a service manager or Ctrl+C stops it.
#include "platform/QuitSignals.h"
#include "tests/media/DvFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>

namespace {
// The relay port is fixed; each test's hub takes it on an address of its own in 127.0.0.0/8.
constexpr quint16 kRelayPort = 2115;

class QuitBySignalTest : public TavroTest
{
protected:
    QString clips() const { return home() + QStringLiteral("/clips"); }

    QString dataFolder() const { return home() + QStringLiteral("/.local/share/TAVRO DV"); }

    // A relay hub on an address of its own; the address.
    QString listenForTheStation()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const quint32 host = (127u << 24)
                                 | (QRandomGenerator::global()->bounded(1u, 0xFFFFu) << 8)
                                 | QRandomGenerator::global()->bounded(1u, 255u);
            if (hub.listen(QHostAddress(host), kRelayPort)) {
                return QHostAddress(host).toString();
            }
        }
        return {};
    }

    void startProgram(const QString &relayAddress)
    {
        QFile prefs(home() + QStringLiteral("/.config/TAVRO DVPrefs.ini"));
        ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
        const QStringList pairs = {"Clip Base Path",
                                   clips(),
                                   "Schedule Base Path",
                                   clips(),
                                   "Clip Video Standard",
                                   "PAL",
                                   "Output Format",
                                   "Apple Firewire PAL",
                                   "WorkstationID",
                                   "ws",
                                   "Use Relay",
                                   "true",
                                   "Relay IP",
                                   relayAddress,
                                   "Sync On Start",
                                   "true"};
        prefs.write((pairs.join('\n') + '\n').toUtf8());
        prefs.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("TAVRODV_DV_OUT"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(TAVRODV_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // The lines the station has sent on the relay so far.
    QStringList received()
    {
        if (station) {
            m_received += QString::fromUtf8(station->readAll());
        }
        return m_received.split('\n', Qt::SkipEmptyParts);
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        TavroTest::TearDown();
    }

    QTcpServer hub;
    QTcpSocket *station = nullptr;
    QProcess program;

private:
    QString m_received;
};

TEST_F(QuitBySignalTest, SigtermToAPlayingStationBooksTheItemItCutsOffAndSavesThePreferences)
{
    QDir().mkpath(clips() + QStringLiteral("/Packages"));
    ASSERT_FALSE(
        DvFixture::make(clips() + QStringLiteral("/Packages"), QStringLiteral("Long.dv"), true, 250)
            .isEmpty());
    QStringList item(20);
    item[1] = QStringLiteral("Packages");
    item[2] = QStringLiteral("Long.dv");
    item[3] = QStringLiteral("10");
    item[9] = QStringLiteral("ILong");
    QDir().mkpath(clips() + QStringLiteral("/Schedules/Monday"));
    QFile schedule(clips() + QStringLiteral("/Schedules/Monday/1000"));
    ASSERT_TRUE(schedule.open(QIODevice::WriteOnly));
    schedule.write("0\r" + item.join('\t').toUtf8() + '\r');
    schedule.close();

    const QString address = listenForTheStation();
    ASSERT_FALSE(address.isEmpty());
    startProgram(address);
    ASSERT_TRUE(QTest::qWaitFor([this] { return hub.hasPendingConnections(); }, 60000))
        << program.readAll().toStdString();
    station = hub.nextPendingConnection();
    station->write("AIR\t1\tB\tLOAD\tMonday\t1000\nAIR\t1\tB\tPLAYFROMSTART\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return received().join('\n').contains("CLIPNAME\tLong.dv"); }, 30000))
        << received().join('\n').toStdString() << program.readAll().toStdString();
    // A fixed wait, the scenario's length: on air a second and a half, so its record has a length
    // (the time on air by the wall clock; outside the program nothing shows its position).
    QTest::qWait(1500);
    // The preferences are written again as the program quits.
    ASSERT_TRUE(QFile::remove(home() + QStringLiteral("/.config/TAVRO DVPrefs.ini")));

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString output = QString::fromUtf8(program.readAll());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("SIGTERM received"))) << output.toStdString();

    const QStringList logs =
        QDir(dataFolder() + QStringLiteral("/Logs/AsRun")).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1) << output.toStdString();
    QFile log(dataFolder() + QStringLiteral("/Logs/AsRun/") + logs.first());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList records = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(records.size(), 1) << output.toStdString();
    EXPECT_TRUE(records.first().contains(QStringLiteral("\tERR\tLong.dv\t")))
        << records.first().toStdString();

    QFile prefs(home() + QStringLiteral("/.config/TAVRO DVPrefs.ini"));
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(prefs.readAll().contains("Relay IP\n" + address.toUtf8() + '\n'));
}

// A first signal asks the main thread to quit, once; a second ends the process by that signal
// even while the quit has not got anywhere.
TEST(QuitSignalsTest, TheFirstSignalQuitsOnTheEventLoopAndTheSecondEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the media layer's threads are running
    EXPECT_EXIT(
        {
            int quits = 0;
            QuitSignals watch([&quits](const QString &) { ++quits; });
            std::raise(SIGINT);
            QCoreApplication::processEvents();
            if (quits != 1 || !watch.isWatching()) {
                std::_Exit(3);
            }
            std::raise(SIGINT);
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGINT),
        "");
}
} // namespace
