// Runs the tests with the application object set up on Qt's offscreen platform.
#include "Forms.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TApplication application;
    Application->Initialize(argv[0]);
    Application->Title = "Orvenna";
    return RUN_ALL_TESTS();
}
