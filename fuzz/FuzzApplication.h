// What both fuzzers set up before their first input: Qt's application object on the
// offscreen platform, for the fonts and widgets the help viewer lays its pages out with.
#pragma once

#include <QApplication>
#include <QByteArray>

// Called from LLVMFuzzerInitialize with the fuzzer's own program name.
inline void StartFuzzApplication(char* program) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char* argv[] = {program, nullptr};
    // The application object stays to the end of the process: Qt's own objects that
    // outlive main cannot be destroyed after it.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}
