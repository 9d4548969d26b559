// Writes the fuzzers' seed corpus: small help files, good and bad, with pages of 512
// bytes so that the fuzzer's mutations reach their contents quickly, and topic texts.
//   orvenna_fuzz_seeds CORPUS_FOLDER TOPIC.txt...
// CORPUS_FOLDER/help-file/*.db and CORPUS_FOLDER/help-markup/*.txt are replaced.
#include "HelpFormat.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sqlite3.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TTopic {
    long long Context;
    std::string Title, Body;
};

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return quoted + "'";
}

// A help file of this program's layout, with `extra` SQL run after the topics.
void WriteHelpFile(const fs::path& path, const std::vector<TTopic>& topics,
                   const std::string& extra = {},
                   std::int32_t applicationId = HelpFormat::ApplicationId) {
    fs::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.string().c_str(), &db) != SQLITE_OK) {
        throw std::runtime_error(path.string() + ": cannot be created");
    }
    std::string sql = "PRAGMA page_size = 512; PRAGMA journal_mode = OFF;"
                      "PRAGMA application_id = " +
                      std::to_string(applicationId) +
                      "; PRAGMA user_version = " + std::to_string(HelpFormat::Version) +
                      "; BEGIN; " + HelpFormat::TopicTable + ";";
    for (const TTopic& topic : topics) {
        sql += "INSERT INTO topic VALUES (" + std::to_string(topic.Context) + ", " +
               Quoted(topic.Title) + ", " + Quoted(topic.Body) + ");";
    }
    sql += extra + "COMMIT; VACUUM;";
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (result != SQLITE_OK) {
        throw std::runtime_error(path.string() + ": " + message);
    }
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A topic source as the help folder has it: the title line, an empty line, the body.
TTopic ReadTopic(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    const auto end = text.find('\n');
    return {std::stoll(path.filename().string()), text.substr(0, end),
            end == std::string::npos ? std::string() : text.substr(end + 1)};
}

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
        for (const fs::path& folder : {files, texts}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        std::vector<TTopic> topics;
        for (int i = 2; i < argc; ++i) {
            topics.push_back(ReadTopic(argv[i]));
            WriteText(texts / fs::path(argv[i]).filename(), topics.back().Body);
        }
        WriteText(texts / "every-feature.txt", kEveryFeature);

        if (!topics.empty()) {
            WriteHelpFile(files / "topics.db", topics);
        }
        WriteHelpFile(files / "every-feature.db", {{10, "Все приметы", kEveryFeature}});
        std::vector<TTopic> chain;
        for (long long context = 10; context <= 60; context += 10) {
            chain.push_back({context, "Тема " + std::to_string(context),
                             "Дальше: [следующая](" + std::to_string(context + 10) + ")\n"});
        }
        WriteHelpFile(files / "six-short.db", chain);
        WriteHelpFile(files / "no-topics.db", {});
        WriteHelpFile(files / "other-application.db", chain, {}, 0x12345678);
        WriteHelpFile(files / "extra-table.db", chain, "CREATE TABLE note(x);");
        WriteHelpFile(files / "unclean-text.db",
                      {{10, "Заголовок\x01", "Текст\n"}, {20, "Тема", "Текст \x7F\n"}},
                      "INSERT INTO topic VALUES (30, 'Тема', CAST(x'C3' AS TEXT));"
                      "INSERT INTO topic VALUES (40, x'D0A2', 'Текст');"
                      "INSERT INTO topic VALUES (50, 'Тема', x'35');");
        WriteHelpFile(files / "extreme-contexts.db",
                      {{9223372036854775807LL, "Последняя", "Текст\n"},
                       {1, "Первая", "[дальше](999999999)\n"},
                       {60, "Т", "-\n"}});
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
