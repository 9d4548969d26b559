// Links out of the help and the about box: what reaches ShellExecuteA, and what it hands
// to the desktop, is a web address or "mailto:" with one address that stays one address
// once a mail program decodes it, and at most a clean subject. Anything else is refused,
// not repaired: the link does nothing, and its label says why.
#include "HelpMarkup.h"
#include "HelpTestFiles.h"
#include "HelpViewer.h"
#include "OutsideAddress.h"
#include "WinHelp.h"
#include "Windows.h"

#include <QDesktopServices>
#include <QLabel>
#include <QObject>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>
#include <vector>

using namespace help_test;

namespace {

// Stands for the desktop: the addresses handed to it.
class TDesktop : public QObject {
    Q_OBJECT
  public:
    std::vector<QUrl> Opened;
  public slots:
    void Open(const QUrl& url) { Opened.push_back(url); }
};

struct TLinkCase {
    const char* name;
    const char* link;     // the link's target, as a topic writes it
    const char* handedOn; // what reaches ShellExecuteA; nullptr if the link is refused
    TAddressFault fault;  // why it is refused
};

void PrintTo(const TLinkCase& item, std::ostream* out) {
    *out << item.link;
}

// The fault of each refused link, in both cases of hexadecimal digits where it has any.
const TLinkCase kLinks[] = {
    {"OneAddress", "mailto:a@example.com", "mailto:a@example.com", TAddressFault::None},
    {"OneAddressAndASubject", "mailto:a@example.com?subject=Orvenna%20help",
     "mailto:a@example.com?subject=Orvenna%20help", TAddressFault::None},
    {"AnEscapedQuestionMarkInTheSubject", "mailto:a@example.com?subject=why%3F",
     "mailto:a@example.com?subject=why%3F", TAddressFault::None},
    {"AWebAddress", "https://example.org/a?b=1&c=%0A#top", "https://example.org/a?b=1&c=%0A#top",
     TAddressFault::None},
    // Decoded, these carry fields or further recipients in the address.
    {"EscapedQuestionMarkAndEqualsInTheAddress", "mailto:a%3Fcc%3Db@example.com", nullptr,
     TAddressFault::ReservedEscape},
    {"EscapedQuestionMarkAndEqualsInTheAddressLowerCase", "mailto:a%3fcc%3db@example.com", nullptr,
     TAddressFault::ReservedEscape},
    {"Semicolon", "mailto:a@example.com;b@example.com", nullptr, TAddressFault::NotOneAddress},
    {"EscapedSemicolon", "mailto:a@example.com%3Bb@example.com", nullptr,
     TAddressFault::ReservedEscape},
    {"EscapedSemicolonLowerCase", "mailto:a@example.com%3bb@example.com", nullptr,
     TAddressFault::ReservedEscape},
    {"DoubleEscapedComma", "mailto:a@example.com%252Cb@example.com", nullptr,
     TAddressFault::ReservedEscape},
    {"DoubleEscapedCommaLowerCase", "mailto:a@example.com%252cb@example.com", nullptr,
     TAddressFault::ReservedEscape},
    {"EscapedAt", "mailto:a%40b@example.com", nullptr, TAddressFault::ReservedEscape},
    {"TwoAts", "mailto:a@b@example.com", nullptr, TAddressFault::NotOneAddress},
    {"NoAt", "mailto:example.com", nullptr, TAddressFault::NotOneAddress},
    // Decoded, these break a header line.
    {"LineFeedInTheAddress", "mailto:a@example.com%0ABcc:b@example.com", nullptr,
     TAddressFault::ControlCharacter},
    {"LineFeedInTheAddressLowerCase", "mailto:a@example.com%0aBcc:b@example.com", nullptr,
     TAddressFault::ControlCharacter},
    {"LineBreakInTheAddress", "mailto:a@example.com%0D%0ABcc:b@example.com", nullptr,
     TAddressFault::ControlCharacter},
    {"LineBreakInTheAddressLowerCase", "mailto:a@example.com%0d%0aBcc:b@example.com", nullptr,
     TAddressFault::ControlCharacter},
    {"LineBreakInTheSubject", "mailto:a@example.com?subject=Hi%0D%0ABcc:%20b@example.com", nullptr,
     TAddressFault::ControlCharacter},
    {"LineBreakInTheSubjectLowerCase", "mailto:a@example.com?subject=Hi%0d%0aBcc:%20b@example.com",
     nullptr, TAddressFault::ControlCharacter},
    {"LineFeedInTheSubject", "mailto:a@example.com?subject=Hi%0Ax", nullptr,
     TAddressFault::ControlCharacter},
    {"NulInTheAddress", "mailto:a%00@example.com", nullptr, TAddressFault::ControlCharacter},
    {"NulInTheSubject", "mailto:a@example.com?subject=Hi%00", nullptr,
     TAddressFault::ControlCharacter},
    {"SecondQuestionMarkInTheSubject", "mailto:a@example.com?subject=s?cc=b@example.com", nullptr,
     TAddressFault::SubjectQuestionMark},
    // Cut as they were: the first recipient and the subject alone go on.
    {"Comma", "mailto:a@example.com,b@example.com", "mailto:a@example.com", TAddressFault::None},
    {"EscapedComma", "mailto:a@example.com%2Cb@example.com", "mailto:a@example.com",
     TAddressFault::None},
    {"EscapedCommaLowerCase", "mailto:a@example.com%2cb@example.com", "mailto:a@example.com",
     TAddressFault::None},
    {"CarbonCopy", "mailto:a@example.com?cc=b@example.com", "mailto:a@example.com",
     TAddressFault::None},
    {"Attachment", "mailto:a@example.com?subject=Hi&attach=/etc/passwd",
     "mailto:a@example.com?subject=Hi", TAddressFault::None},
    {"Fragment", "mailto:a@example.com#x?attach=/etc/passwd", "mailto:a@example.com",
     TAddressFault::None},
};

class OutsideLinkTest : public ::testing::TestWithParam<TLinkCase> {
  protected:
    void SetUp() override {
        CloseHelpViewer();
        ASSERT_TRUE(folder_.isValid());
        SetHelpFolders({folder_.path()});
        MakeHelpFile(folder_.filePath("Base.db"),
                     "INSERT INTO topic VALUES (30, 'Круг', 'Пишите нам.');");
        SetShellHandler([this](const TShellCall& call) { shellCalls_.push_back(call); });
        ASSERT_EQ(WinHelpA(nullptr, "Base.db", HELP_CONTEXT, 30), 1);
        for (const char* scheme : {"mailto", "http", "https"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop_, "Open");
        }
    }

    void TearDown() override {
        for (const char* scheme : {"mailto", "http", "https"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
        CloseHelpViewer();
        SetHelpFolders({});
        SetShellHandler(nullptr);
    }

    QTemporaryDir folder_;
    std::vector<TShellCall> shellCalls_;
    TDesktop desktop_;
};

TEST_P(OutsideLinkTest, OnlyOneCleanAddressReachesTheShellAndARefusedLinkSaysWhy) {
    const TLinkCase& item = GetParam();
    const std::string link = item.link;
    const QUrl url(QString::fromUtf8(item.link));

    // The rule itself, on what the help would hand on.
    EXPECT_EQ(OutsideAddressFault(HelpLinkAddress(link)), item.fault);

    // Clicked in the help viewer: the address goes to the shell, or nothing does.
    THelpViewer* viewer = HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    viewer->FollowLink(url);
    ASSERT_EQ(shellCalls_.size(), item.handedOn ? 1u : 0u);
    if (item.handedOn) {
        EXPECT_EQ(shellCalls_[0].File.toStdString(), item.handedOn);
    }

    // Pointed at: the label shows the address, or why the link does nothing.
    emit viewer->Browser()->highlighted(url);
    const QString label = viewer->LinkTarget()->text();
    EXPECT_TRUE(viewer->LinkTarget()->isVisibleTo(viewer));
    if (item.handedOn) {
        EXPECT_EQ(label.toStdString(), item.handedOn);
    } else {
        EXPECT_TRUE(label.startsWith(QStringLiteral("Ссылка не открывается")))
            << label.toStdString();
    }

    // The shell call itself lets only such an address through to the desktop; whatever
    // a caller hands it as written is not repaired either.
    SetShellHandler(nullptr);
    const std::string onward = item.handedOn ? item.handedOn : link;
    const auto result = reinterpret_cast<std::intptr_t>(
        ShellExecuteA(nullptr, nullptr, onward.c_str(), nullptr, nullptr, SW_SHOW));
    if (item.handedOn) {
        EXPECT_GT(result, 32);
        ASSERT_EQ(desktop_.Opened.size(), 1u);
        EXPECT_EQ(desktop_.Opened[0].toEncoded().toStdString(), item.handedOn);
    } else {
        EXPECT_EQ(result, 2);
        EXPECT_TRUE(desktop_.Opened.empty());
    }
    if (item.handedOn && link != item.handedOn) {
        // What the help cut away stays cut: the link as written is refused.
        desktop_.Opened.clear();
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(
                      ShellExecuteA(nullptr, nullptr, link.c_str(), nullptr, nullptr, SW_SHOW)),
                  2);
        EXPECT_TRUE(desktop_.Opened.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(MailAndWebLinks, OutsideLinkTest, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<TLinkCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(OutsideLink, OtherSchemesGoNowhereAndShowNothing) {
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/",
                             "mailto:", "https://", "/usr/bin/xterm"}) {
        SCOPED_TRACE(link);
        EXPECT_EQ(OutsideAddressFault(link), TAddressFault::NotWebOrMail);
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(
                      ShellExecuteA(nullptr, nullptr, link, nullptr, nullptr, SW_SHOW)),
                  2);
    }
}

} // namespace

#include "OutsideLinkTest.moc"
