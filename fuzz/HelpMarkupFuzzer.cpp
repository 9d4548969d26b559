// libFuzzer harness: any text as a help topic's body, parsed and turned into the HTML
// the viewer shows. The page may hold no markup but its own: every tag in it is one the
// renderer writes, and every link goes to a topic or a web or mail address.
//
// A body the reader would accept is also laid out as the viewer lays it out, as given
// and repeated up to the format's bounds, in a narrow window, where lines are most: a
// body that lays out slowly runs into the fuzzer's time limit per input (-timeout in
// fuzz/run.sh) and fails the run.
#include "CleanText.h"
#include "FuzzApplication.h"
#include "HelpFormat.h"
#include "HelpMarkup.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "Broken promise of the help markup: %s\n", what);
        std::abort();
    }
}

bool KnownTagAt(std::string_view html, std::size_t at) {
    static const std::string_view tags[] = {
        "<h2>",  "</h2>", "<h3>",  "</h3>", "<p>",   "</p>", "<ul>",
        "</ul>", "<ol>",  "</ol>", "<li>",  "</li>", "</a>", "<a href=\"topic:"};
    for (const std::string_view tag : tags) {
        if (html.substr(at, tag.size()) == tag) {
            return true;
        }
    }
    // A link out of the help keeps its address's scheme as written, in any case.
    std::string start(html.substr(at, 20));
    for (char& c : start) {
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    for (const std::string_view tag :
         {"<a href=\"http://", "<a href=\"https://", "<a href=\"mailto:"}) {
        if (std::string_view(start).substr(0, tag.size()) == tag) {
            return true;
        }
    }
    return false;
}

// Lays the page out whole, as the viewer's text does at `width` pixels.
void LayOut(std::string_view body, int width) {
    QTextDocument document;
    document.setDefaultStyleSheet(QStringLiteral("p, li { margin-bottom: 6px; }"));
    document.setHtml(QString::fromStdString(RenderHelpHtml("Тема", body)));
    document.setTextWidth(width);
    document.documentLayout()->blockBoundingRect(document.lastBlock());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv) {
    StartFuzzApplication((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (const THelpBlock& block : ParseHelpMarkup(body)) {
        for (const THelpSpan& span : block.Spans) {
            if (!span.Target.empty()) {
                const THelpTarget target = ClassifyHelpTarget(span.Target);
                Require(target.Kind != THelpTargetKind::Topic ||
                            (target.Topic >= 1 && target.Topic <= 999'999'999),
                        "a topic number out of range");
            }
        }
    }
    const std::string html = RenderHelpHtml("Тема", body);
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        Require(KnownTagAt(html, at), "markup in the page that the renderer did not write");
    }
    IsCleanText(body, false);
    if (!IsCleanText(body, true) || !HelpBoundExceeded(body).empty() || body.empty()) {
        return 0;
    }
    std::string repeated(body);
    while (repeated.size() * 2 + 2 <= std::size_t(HelpFormat::MaxBodyBytes)) {
        repeated = repeated + "\n\n" + repeated;
    }
    LayOut(body, 150);
    if (repeated.size() > body.size() && HelpBoundExceeded(repeated).empty()) {
        LayOut(repeated, 150);
    }
    return 0;
}
