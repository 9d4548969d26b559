// The table of bad help files: databases that look like a help file in some ways and are
// not one, or that hold a topic the reader must refuse. The reader's tests write each
// and read it; the fuzzers' seed corpus holds each, and the reliability tests open those
// seeds in the viewer. Each file holds a sound topic 10 besides what is wrong with it.
#pragma once

#include "HelpFile.h"
#include "HelpFormat.h"
#include "HelpWriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace help_test {

struct TBadHelpFile {
    const char* Name; // the seed file's name, without ".db"
    const char* What;
    std::string Sql;  // run after a sound topic 10 is written in the help file's layout
    THelpError Error; // what reading topic 30 gives
    bool WholeFile;   // whether every topic gives that error, or topic 30 alone
};

// The topic every bad file holds besides its fault.
inline THelpSource SoundTopic() {
    return {10, "Квадрат", "Текст.\n", "sound topic"};
}

inline std::vector<TBadHelpFile> BadHelpFiles() {
    using namespace HelpFormat;
    const std::string topic = "INSERT INTO topic VALUES (30, ";
    const THelpError bad = THelpError::NotHelpFile;
    return {
        // Not a help file as a whole.
        {"another-program", "another program's database",
         "DROP TABLE topic; PRAGMA application_id = 0; PRAGMA user_version = 0;"
         "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);"
         "INSERT INTO notes VALUES (30, 'Круг');",
         bad, true},
        {"no-marks", "the topic table without the help file's marks",
         "PRAGMA application_id = 0; PRAGMA user_version = 0;" + topic + "'Круг', 'Текст');", bad,
         true},
        {"other-application", "another program's mark",
         "PRAGMA application_id = 305419896;" + topic + "'Круг', 'Текст');", bad, true},
        {"later-version", "a later version of the format",
         "PRAGMA user_version = " + std::to_string(Version + 1) + ";" + topic + "'Круг', 'Текст');",
         bad, true},
        {"other-columns", "a topic table of other columns",
         "DROP TABLE topic; CREATE TABLE topic(context INTEGER PRIMARY KEY, title, body, note);"
         "INSERT INTO topic VALUES (10, 'Квадрат', 'Текст.', '');" +
             topic + "'Круг', 'Текст', '');",
         bad, true},
        {"extra-table", "an added table", "CREATE TABLE note(x);" + topic + "'Круг', 'Текст');",
         bad, true},
        {"added-view", "an added view",
         "CREATE VIEW pages AS SELECT * FROM topic;" + topic + "'Круг', 'Текст');", bad, true},
        {"added-trigger", "an added trigger",
         "CREATE TABLE log(x); CREATE TRIGGER t AFTER INSERT ON topic "
         "BEGIN INSERT INTO log VALUES (1); END;" +
             topic + "'Круг', 'Текст');",
         bad, true},
        {"added-index", "an added index",
         "CREATE INDEX titles ON topic(title);" + topic + "'Круг', 'Текст');", bad, true},
        // One topic more than the bound: topics 10 and 30 and the rest from 1000 on.
        {"too-many-topics", "one topic more than the bound",
         "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(1000 + MaxTopics - 2) + ") INSERT INTO topic SELECT i, 'Тема', " +
             "'Текст.' FROM n;" + topic + "'Круг', 'Текст');",
         bad, true},
        // One unclean topic in a sound file.
        {"title-bytes", "a title stored as bytes", topic + "x'D09AD180D183D0B3', 'Текст');", bad,
         false},
        {"body-bytes", "a body stored as bytes", topic + "'Круг', x'35');", bad, false},
        {"body-not-utf8", "a body that is not UTF-8", topic + "'Круг', CAST(x'C0AF' AS TEXT));",
         bad, false},
        {"body-cut-utf8", "a body that ends inside a UTF-8 sequence",
         topic + "'Круг', CAST(x'C3' AS TEXT));", bad, false},
        {"body-control", "a control character in the body", topic + "'Круг', 'звонок' || char(7));",
         bad, false},
        {"body-delete", "a delete character in the body",
         topic + "'Круг', 'Текст ' || char(127) || char(10));", bad, false},
        {"title-control", "a control character in the title",
         topic + "'Заголовок' || char(1), 'Текст');", bad, false},
        {"title-tab", "a tab in the title", topic + "'Круг' || char(9) || 'квадрат', 'Текст');",
         bad, false},
        {"title-line-break", "a line break in the title",
         topic + "'Кр' || char(10) || 'уг', 'Текст');", bad, false},
        {"title-empty", "an empty title", topic + "'', 'Текст');", bad, false},
        {"body-too-long", "a body beyond the bound",
         topic + "'Круг', hex(zeroblob(" + std::to_string(MaxBodyBytes / 2 + 1) + ")));", bad,
         false},
        // Beyond the bounds that keep the viewer quick (HelpMarkup's tests try each bound).
        {"body-too-many-blocks", "a body of more paragraphs than the bound",
         topic + "'Круг', replace(hex(zeroblob(" + std::to_string(MaxBlocks + 1) +
             ")), '00', 'x' || char(10, 10)));",
         bad, false},
        {"body-too-long-word", "a word beyond the bound",
         topic + "'Круг', 'a ' || hex(zeroblob(" + std::to_string(MaxWordBytes / 2 + 1) + ")));",
         bad, false},
        {"no-topic-30", "a help file without the topic", "", THelpError::TopicMissing, false},
    };
}

// Writes `file` at `path` in pages of `pageSize` bytes (0: SQLite's default).
inline void WriteBadHelpFile(const std::filesystem::path& path, const TBadHelpFile& file,
                             int pageSize = 0) {
    WriteHelpFile(path, {SoundTopic()}, {pageSize, file.Sql});
}

} // namespace help_test
