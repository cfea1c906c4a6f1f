#pragma once

#include "console/Window1.h"
#include "core/Globals.h"
#include "sync/Automation.h"
#include "tests/support/FakeController.h"
#include "tests/support/RelayHub.h"
#include "tests/support/TestEnvironment.h"

// A station on channel "1" in PAL with automation on, its link pointed at a fake controller.
class AutomationTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        ASSERT_NE(controller.port(), 0);
        Globals &g = Globals::get();
        g.channelid = "1";
        g.mymac = "WS";
        g.mytimescale = 25;
        g.fhour = 1500;
        g.asrunformat = "Base";
        g.videostate = "STOPPED";
        Automation &a = Automation::get();
        a.automationon = true;
        a.autoaddress = "127.0.0.1";
        a.autoport = controller.port();
        a.chswposition = 1;
        a.gpionparam = 25;
        a.gpioffparam = 10;
        a.switchlabels = QStringList(13);
        a.switchlabels[0] = "Server";
        for (int n = 1; n <= 12; ++n) {
            a.switchlabels[n] = "Input #" + QString::number(n);
        }
        w = &Window1::get();
    }

    bool linkConnected() const
    {
        return Automation::get().autosockconnected
               && w->autosocket->state() == QAbstractSocket::ConnectedState
               && controller.hasClient();
    }

    // Connects the link as start-up does and waits until both ends have it.
    void connectLink()
    {
        w->autoconnect();
        ASSERT_TRUE(waitFor([this] { return linkConnected(); }));
    }

    // Everything the program has written to the controller so far: a marker line written last
    // and waited for proves that every line before it has arrived.
    QByteArray written()
    {
        const QByteArray marker = "--end--\n";
        EXPECT_TRUE(Automation::get().sendline("--end--"));
        waitFor([&] { return controller.received().endsWith(marker); });
        QByteArray bytes = controller.received();
        bytes.chop(marker.size());
        controller.clearReceived();
        return bytes;
    }

    // Sends the controller's lines and waits until the program has taken them all: a line of
    // another channel's comes last and leaves the buffer empty.
    void report(const QByteArray &lines)
    {
        const QByteArray last = "other\tS\t1\t \n";
        controller.send(lines + last);
        waitFor([] { return Automation::get().mycommand.value(0) == "other"; });
        Automation::get().mycommand.clear();
    }

    FakeController controller;
    Window1 *w = nullptr;
};
