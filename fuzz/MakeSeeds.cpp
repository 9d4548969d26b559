// Writes the fuzzers' seed corpus: small help files, good and bad, with pages of 512
// bytes so that the fuzzer's mutations reach their contents quickly, and topic texts.
//   orvenna_fuzz_seeds CORPUS_FOLDER TOPIC.txt...
// CORPUS_FOLDER/help-file/*.db and CORPUS_FOLDER/help-markup/*.txt are replaced.
#include "BadHelpFiles.h"
#include "HelpWriter.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Both the good seeds and the bad ones are written with this page size, so every help-file seed
// shares one page layout.
constexpr int kPageSize = 512;

void WriteSeed(const fs::path& path, const std::vector<THelpSource>& topics) {
    WriteHelpFile(path, topics, {kPageSize, {}});
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One body that uses every construct: links to a topic, a web and a mail address, an unknown
// scheme and an empty target, a link inside brackets and an unclosed one, a heading, both list
// kinds, a tab, and characters that HTML must escape.
const char* const kEveryFeature =
    "Первый абзац с [ссылкой на тему](20) и [адресом](https://example.org/a?b=1).\n"
    "Продолжение абзаца & <знаки> \"в\" 'кавычках'.\n\n"
    "## Заголовок\n\n"
    "- пункт [почта](mailto:someone@example.org)\n"
    "- пункт [неизвестно](ftp://example.org) и [пусто]()\n\n"
    "1. первый\n2. второй [[вложенная](30)]\n\n"
    "\tТабуляция и [незакрытая (ссылка\n";

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " CORPUS_FOLDER TOPIC.txt...\n";
        return 2;
    }
    try {
        const fs::path files = fs::path(argv[1]) / "help-file";
        const fs::path texts = fs::path(argv[1]) / "help-markup";
        // Both corpus folders are emptied before writing, so seeds from an earlier run never
        // linger beside the new ones.
        for (const fs::path& folder : {files, texts}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        std::vector<THelpSource> topics;
        // Each source also becomes a markup seed of its own, under its file name, holding only its
        // body.
        for (int i = 2; i < argc; ++i) {
            topics.push_back(ReadHelpSource(argv[i]));
            WriteText(texts / fs::path(argv[i]).filename(), topics.back().Body);
        }
        WriteText(texts / "every-feature.txt", kEveryFeature);

        if (!topics.empty()) {
            WriteSeed(files / "topics.db", topics);
        }
        WriteSeed(files / "every-feature.db", {{10, "Все приметы", kEveryFeature, {}}});
        std::vector<THelpSource> chain;
        // Contexts 10 to 60 are the ones HelpFileFuzzer opens, and each topic links to the next;
        // topic 60 links to 70, which the file lacks.
        for (std::int64_t context = 10; context <= 60; context += 10) {
            chain.push_back({context,
                             "Тема " + std::to_string(context),
                             "Дальше: [следующая](" + std::to_string(context + 10) + ")\n",
                             {}});
        }
        WriteSeed(files / "six-short.db", chain);
        WriteSeed(files / "no-topics.db", {});
        // The largest signed 64-bit context, the smallest valid one, and a link to 999999999, the
        // top of the range the markup fuzzer allows.
        WriteSeed(files / "extreme-contexts.db",
                  {{9223372036854775807LL, "Последняя", "Текст\n", {}},
                   {1, "Первая", "[дальше](999999999)\n", {}},
                   {60, "Т", "-\n", {}}});
        for (const help_test::TBadHelpFile& bad : help_test::BadHelpFiles()) {
            help_test::WriteBadHelpFile(files / (std::string("bad-") + bad.Name + ".db"), bad,
                                        kPageSize);
        }
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
