#pragma once

#include "platform/ManualClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The common fixture: a manual clock, scripted dialogs, a captured console, fresh module state
// and fresh user folders ($HOME, $XDG_CONFIG_HOME, $XDG_DATA_HOME) in a temporary directory.
// The main window, if a test made one, is dropped at the end.
class TavroTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The messages in the error display, oldest first, without their tick stamps.
    QStringList reportedErrors() const;

    // The folder that stands for the user's home in this test.
    QString home() const { return m_home.path(); }

    ManualClock clock;
    ScriptedDialogs dialogs;
    // Console lines without their time stamp, in order.
    QStringList console;

private:
    QTemporaryDir m_home;
};
