// libFuzzer harness: any text as a help topic's body, parsed and turned into the HTML
// the viewer shows. The page may hold no markup but its own: every tag in it is one the
// renderer writes, and every link goes to a topic or a web or mail address.
#include "HelpMarkup.h"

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

} // namespace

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
    IsCleanHelpText(body, true);
    IsCleanHelpText(body, false);
    return 0;
}
