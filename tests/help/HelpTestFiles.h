// Files for the help tests: the help file the build made, and hand-made databases and
// byte strings, good and bad, written into temporary folders.
#pragma once

#include "HelpFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <string>

namespace help_test {

// The topics of the built Base.db by context number, with their titles.
inline const std::map<THelpContext, QString> kTopicTitles = {
    {10, "Квадрат"},       {20, "Треугольник"}, {30, "Круг"},
    {40, "Прямоугольник"}, {50, "Зигзаг"},      {60, "О тесте"},
};

// Their titles in the order of their numbers, as «Содержание» lists them.
inline QStringList TopicTitlesInOrder() {
    QStringList titles;
    for (const auto& [context, title] : kTopicTitles) {
        titles << title;
    }
    return titles;
}

// The bytes of the Base.db that the build produced.
QByteArray BuiltHelpFile();

void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// Bytes that no file format gives meaning to, the same for the same seed.
QByteArray RandomBytes(int size, unsigned seed);

// Reads topic `context` of the help file at `path`, with a reader of its own.
THelpTopic ReadHelpTopic(const QString& path, THelpContext context);

// Creates an SQLite database at `path` by running `sql`; fails the test on an error.
void MakeDatabase(const QString& path, const std::string& sql);

// Writes a help file of this program's format at `path` with the help file writer,
// then runs `sql` on it (its topics, or what spoils it); fails the test on an error.
void MakeHelpFile(const QString& path, const std::string& sql);

} // namespace help_test
