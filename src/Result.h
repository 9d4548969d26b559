// The result of a finished test as the user keeps it, the same whether saved, printed
// or copied: the test's name, the date, the figures in the order chosen, and the result
// text as the message area shows it.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

struct TResult {
    QString Test;
    QDate Date;
    QStringList Ranking; // the figures' names, the own figure first
    QString Messages;    // paragraphs as the message area shows them, line by line
};

// The result now shown in the main window, dated `date`; only while TestDone.
TResult CurrentResult(const QDate& date);

// The result as text: its name, its date, one line per rank ("1. Квадрат"), the messages.
QString ResultText(const TResult& result);

// The result on pages: the same text, with the five figures drawn in their ranked order
// as lines and curves, sharp at any size.
void PaintResult(QPagedPaintDevice& device, const TResult& result);

// The file name a saved result is offered under: «Результат теста 2026-12-14.pdf».
QString ResultFileName(const QDate& date);
