/*
 * Folds text so that case and «ё» against «е» do not matter, then finds a query in it, finds where
 * a word begins, and splits a search into words. Folding keeps one character for each character,
 * so a position FindAll reports in the folded text is the same position in the original, which
 * FindWordStart relies on when it checks the character before a match.
 */
#include "HelpFind.h"

bool IsFindWordCharacter(QChar character) {
    return character.isLetterOrNumber() || character.category() == QChar::Mark_NonSpacing;
}

QString FoldForFinding(const QString& text) {
    QString folded = text;
    for (QChar& character : folded) {
        character = character.toLower();
        // Only the lower-case form needs a check, because toLower has already turned «Ё» into «ё».
        if (character == QChar(0x0451)) { // ё
            character = QChar(0x0435);    // е
        }
    }
    return folded;
}

std::vector<int> FindAll(const QString& text, const QString& query) {
    std::vector<int> found;
    if (query.isEmpty()) {
        return found;
    }
    const QString folded = FoldForFinding(text);
    const QString wanted = FoldForFinding(query);
    for (qsizetype at = folded.indexOf(wanted); at >= 0;
         at = folded.indexOf(wanted, at + wanted.size())) {
        found.push_back(int(at));
    }
    return found;
}

int FindWordStart(const QString& text, const QString& word) {
    if (word.isEmpty()) {
        return -1;
    }
    for (const int at : FindAll(text, word)) {
        if (at == 0 || !IsFindWordCharacter(text.at(at - 1))) {
            return at;
        }
    }
    return -1;
}

QStringList SearchWords(const QString& query) {
    QStringList words;
    QString word;
    for (const QChar character : FoldForFinding(query)) {
        if (IsFindWordCharacter(character)) {
            word += character;
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty()) {
        words.append(word);
    }
    return words;
}
