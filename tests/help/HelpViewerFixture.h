// What the tests of the help viewer window share: a fixture that starts and ends each
// test with no viewer window, the help files looked for in the usual folders.
#pragma once

#include "HelpTestFiles.h"
#include "HelpViewer.h"
#include "WinHelp.h"
#include "Windows.h"

#include <QApplication>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace help_test {

class HelpViewerFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        CloseHelpViewer();
        SetHelpFolders({});
    }
    void TearDown() override {
        CloseHelpViewer();
        SetHelpFolders({});
    }

    // Opens topic `context` of Base.db through WinHelpA in a window that has the
    // keyboard, its text focused; nullptr if it does not show.
    static THelpViewer* OpenFocused(THelpContext context) {
        if (WinHelpA(nullptr, "Base.db", HELP_CONTEXT, context) != 1) {
            return nullptr;
        }
        THelpViewer* viewer = HelpViewerWindow();
        if (!QTest::qWaitForWindowExposed(viewer)) {
            return nullptr;
        }
        QApplication::setActiveWindow(viewer);
        viewer->Browser()->setFocus();
        return viewer;
    }
};

} // namespace help_test
