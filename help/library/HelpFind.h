// Finding words in the help's text: case does not matter, and «е» and «ё» are one letter,
// as most Russian text is typed without «ё».
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The text with each letter in lower case and «ё» as «е», letter for letter, so that a
// place in it is the same place in the text.
QString FoldForFinding(const QString& text);

// Where `query` occurs in `text`, folded alike, each occurrence after the end of the one
// before; none for an empty query.
std::vector<int> FindAll(const QString& text, const QString& query);

// Where the first word of `text` that begins with `word` starts, folded alike; -1 if none.
int FindWordStart(const QString& text, const QString& word);

// Whether a character is part of a word: a letter, a digit or a mark on a letter.
bool IsFindWordCharacter(QChar character);

// The words of a search, folded: runs of letters and digits, in order.
QStringList SearchWords(const QString& query);
