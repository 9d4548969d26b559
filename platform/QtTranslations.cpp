/*
 * Installs Qt's Russian catalogue into the application once and remembers whether that worked.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool LoadQtTranslations() {
    // The function-local static runs the lambda on the first call only, so a failed load is
    // remembered too and never retried.
    static const bool loaded = [] {
        // Parented to the application object, which owns the translator from then on.
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(QStringLiteral("qtbase_ru"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete translator;
            return false;
        }
        return QCoreApplication::installTranslator(translator);
    }();
    return loaded;
}
