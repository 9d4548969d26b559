// The fuzzer's seed help files and the inputs of past faults (fuzz/corpus/help-file,
// fuzz/regressions/help-file), each opened as Base.db by the help viewer at every topic
// the program asks for: a topic with a clean title, or the reason why there is none.
#include "BadHelpFiles.h"
#include "CleanText.h"
#include "HelpMarkup.h"
#include "HelpViewer.h"
#include "WinHelp.h"
#include "Windows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

const THelpContext kContexts[] = {10, 20, 30, 40, 50, 60};

class HelpFileCases : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        SetHelpFolders({folder_.path()});
        CloseHelpViewer();
    }
    void TearDown() override {
        CloseHelpViewer();
        SetHelpFolders({});
    }

    // Opens every topic of the file as Base.db; the error of each, in context order.
    std::vector<THelpError> OpenEveryTopic(const QString& path) {
        const QString target = folder_.filePath(QStringLiteral("Base.db"));
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(path, target)) << path.toStdString();
        std::vector<THelpError> errors;
        for (const THelpContext context : kContexts) {
            WinHelpA(nullptr, "Base.db", HELP_CONTEXT, context);
            const THelpViewer* viewer = HelpViewerWindow();
            if (viewer == nullptr) {
                ADD_FAILURE() << "no viewer";
                return errors;
            }
            errors.push_back(viewer->Error());
            if (viewer->Error() == THelpError::None) {
                const QByteArray title = viewer->Title().toUtf8();
                EXPECT_TRUE(IsCleanText(std::string_view(title.constData(), title.size()), false));
                EXPECT_FALSE(title.isEmpty());
                EXPECT_EQ(viewer->Context(), context);
            } else {
                EXPECT_TRUE(viewer->Title().isEmpty()) << path.toStdString();
                EXPECT_FALSE(viewer->Text().isEmpty()) << "the viewer says why";
            }
        }
        return errors;
    }

    static QStringList Files(const char* folder) {
        const QDir dir(QStringLiteral(ORVENNA_SOURCE_DIR "/") + QLatin1String(folder));
        QStringList files;
        for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
            if (!name.startsWith(QLatin1Char('.')) && !name.endsWith(QLatin1String(".md"))) {
                files << dir.filePath(name);
            }
        }
        return files;
    }

    QTemporaryDir folder_;
};

TEST_F(HelpFileCases, EachSeedFileGivesTheTopicsItHoldsAndAReasonForTheRest) {
    constexpr THelpError ok = THelpError::None, missing = THelpError::TopicMissing;
    std::map<QString, std::vector<THelpError>> expected = {
        {"topics.db", {ok, ok, ok, ok, ok, ok}},
        {"six-short.db", {ok, ok, ok, ok, ok, ok}},
        {"every-feature.db", {ok, missing, missing, missing, missing, missing}},
        {"no-topics.db", {missing, missing, missing, missing, missing, missing}},
        {"extreme-contexts.db", {missing, missing, missing, missing, missing, ok}},
    };
    // The bad help files of the reader's tests, each with a sound topic 10: a fault of
    // the whole file spoils it, a fault of topic 30 that topic alone.
    for (const help_test::TBadHelpFile& bad : help_test::BadHelpFiles()) {
        std::vector<THelpError>& errors =
            expected[QStringLiteral("bad-%1.db").arg(QLatin1String(bad.Name))];
        for (const THelpContext context : kContexts) {
            errors.push_back(bad.WholeFile || context == 30 ? bad.Error
                             : context == 10                ? ok
                                                            : missing);
        }
    }
    const QStringList files = Files("fuzz/corpus/help-file");
    QStringList names;
    for (const QString& path : files) {
        names << QFileInfo(path).fileName();
    }
    names.sort();
    QStringList expectedNames;
    for (const auto& [name, errors] : expected) {
        expectedNames << name;
    }
    // The seeds are written by orvenna_fuzz_seeds; a file missing or left over here means
    // the corpus was not written again after the table changed.
    ASSERT_EQ(names, expectedNames);
    for (const QString& path : files) {
        const QString name = QFileInfo(path).fileName();
        EXPECT_EQ(OpenEveryTopic(path), expected.at(name)) << name.toStdString();
    }
}

TEST_F(HelpFileCases, TheInputsOfPastFaultsOpenWithoutHarm) {
    // Any outcome but a crash or an unclean topic will do; OpenEveryTopic checks both.
    for (const QString& path : Files("fuzz/regressions/help-file")) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(OpenEveryTopic(path).size(), std::size(kContexts));
    }
}

} // namespace
