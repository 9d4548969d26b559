#include "Unit1.h"

#include "Accessibility.h"
#include "ResultCommands.h"
#include "Unit2.h"
#include "Unit3.h"

#include <algorithm>

TForm1* Form1 = nullptr;

namespace {

const char* const kHelpFile = "Base.db";

void ScrollMessagesToTop() {
    Form1->Memo1->SelStart = int(Form1->Memo1->Perform(EM_LINEINDEX, 0, 0));
    Form1->Memo1->Perform(EM_SCROLLCARET, 0, 0);
}

// The figures that can be highlighted (not chosen), in the order they stand.
std::vector<int> AvailableFigures() {
    std::vector<int> order;
    for (int i = 1; i <= 5; ++i) {
        if (Figures[i].Color != clBtnFace) {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](int a, int b) { return Figures[a].Bounds.Left < Figures[b].Bounds.Left; });
    return order;
}

// The figure a key leads to: Home the first, End the last, Right the next and Left the
// previous one after the highlighted figure, round from one end to the other; 0 if none.
int FigureForKey(WORD Key) {
    const std::vector<int> order = AvailableFigures();
    if (order.empty()) {
        return 0;
    }
    const std::size_t n = order.size();
    const auto hot = std::find(order.begin(), order.end(), int(HotFigure));
    if (Key == VK_HOME || (Key == VK_RIGHT && hot == order.end())) {
        return order.front();
    }
    if (Key == VK_END || (Key == VK_LEFT && hot == order.end())) {
        return order.back();
    }
    const std::size_t at = std::size_t(hot - order.begin());
    return order[Key == VK_RIGHT ? (at + 1) % n : (at + n - 1) % n];
}

// The figures as a screen reader is told them, in the order they stand: by name
// during the test, by rank and name once the result is shown.
std::vector<TAccessibleItem> DescribeFigures() {
    std::vector<TAccessibleItem> items;
    for (int i = 1; i <= 5; ++i) {
        const TFigure& figure = Figures[i];
        TAccessibleItem item;
        // Said aloud: a rank and a name, with no punctuation between them to be read out.
        item.Name = TestDone ? QString(figure.Title) + " " + FigureName(figure.Kind)
                             : QString(figure.Title);
        // The box with the title below it.
        item.Bounds = figure.Bounds;
        item.Bounds.Bottom = figure.Bounds.Bottom + 5 + 13;
        item.Focused = figure.Color == clRed;
        item.Available = figure.Color != clBtnFace;
        items.push_back(item);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const TAccessibleItem& a, const TAccessibleItem& b) {
                         return a.Bounds.Left < b.Bounds.Left;
                     });
    return items;
}

// What the messages say now, for a screen reader to say aloud.
QString Messages() {
    return Form1->Memo1->toPlainText().trimmed();
}

// What a screen reader says after a choice: the figure taken and what to do next. The
// result it reads from the messages, which label the status bar that has the focus then.
void SayChoice() {
    if (TestDone) {
        return;
    }
    const int chosen = NextRank - 1;
    const QString taken = "Выбран " + QString(Figures[Ranking[chosen]].Title) + ".";
    static const char* const kLeft[] = {"", "Осталось выбрать одну фигуру.",
                                        "Осталось выбрать две фигуры.",
                                        "Осталось выбрать три фигуры."};
    Announce(chosen == 1 ? taken + "\n" + Messages() : taken + " " + kLeft[5 - chosen]);
}

} // namespace

TForm1::TForm1(QWidget* Owner) : TForm(Owner) {
    setupUi(this);
    SetAccessibleItems(Client, "Фигуры", DescribeFigures);
    SetAccessibleLabel(StatusBar1, Memo1);
    // The messages change with every step of the test, the result's last of all, and a
    // new start clears them first.
    connect(Memo1, &QTextEdit::textChanged, this, &TForm1::OfferResultCommands);
}

void TForm1::OfferResultCommands() {
    for (QAction* command : {Save1, Print1, Copy1}) {
        command->setEnabled(TestDone);
    }
}

void TForm1::FormCreate(TObject*) {
    Form1->N1->trigger();
}

void TForm1::FormPaint(TObject*) {
    DrawFigures(Form1->Canvas);
}

void TForm1::N1Click(TObject*) {
    ResetFigures();
    Form1->Canvas->Brush.Color = clBtnFace;
    Form1->Canvas->FillRect(Form1->Canvas->ClipRect());
    DrawFigures(Form1->Canvas);
    Form1->Memo1->Lines->Clear();
    Form1->Memo1->Lines->Add("Посмотрите на пять фигур, изображенных на странице.");
    Form1->Memo1->Lines->Add("");
    Form1->Memo1->Lines->Add(
        "Выберите из них ту, в отношении которой вы можете сказать: Это - \"Я\".");
    Form1->Memo1->Lines->Add("");
    Form1->Memo1->Lines->Add("Не занимайтесь никаким логическим анализом, не раздумывайте "
                             "долго. Постарайтесь почувствовать свою форму.");
    Form1->StatusBar1->Panels[0]->Text = "Для выбора фигуры щелкните на ней мышью";
    Announce(Messages());
}

void TForm1::FormMouseMove(TObject*, TShiftState, int X, int Y) {
    ScrollMessagesToTop();
    Form1->StatusBar1->SetFocus();
    if (Y < 10 || Y > 60) {
        if (HotFigure != 0) {
            Figures[HotFigure].Color = clBlack;
            HotFigure = 0;
            DrawFigures(Form1->Canvas);
        }
        return;
    }
    if (HotFigure != 0) {
        Figures[HotFigure].Color = clBlack;
    }
    for (int i = 1; i <= 5; ++i) {
        if (IsOverFigure(X, Figures[i]) && Figures[i].Color == clBlack) {
            Figures[i].Color = clRed;
            HotFigure = std::uint8_t(i);
            Form1->Cursor = crHandPoint;
            break;
        }
        HotFigure = 0;
        Form1->Cursor = crDefault;
    }
    DrawFigures(Form1->Canvas);
}

void TForm1::FormMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    if (HotFigure == 0) {
        return;
    }
    if (TestDone) {
        WinHelpA(Form1->Handle(), kHelpFile, HELP_CONTEXT, Figures[HotFigure].Kind * 10);
        return;
    }
    Figures[HotFigure].Color = clBtnFace;
    Ranking[NextRank] = HotFigure;
    NextRank = NextRank + 1;
    DrawFigures(Form1->Canvas);
    if (NextRank == 2) {
        Form1->Memo1->Lines->Clear();
        Form1->Memo1->Lines->Add("Проранжируйте оставшиеся фигуры в порядке вашего предпочтения");
        Form1->Memo1->Lines->Add("");
        Form1->Memo1->Lines->Add(
            "Последняя фигура, которую вы выберите, будет явно не вашей формой");
    }
    HotFigure = 0;
    if (NextRank > 5) {
        TestDone = true;
        Form1->Memo1->Lines->Clear();
        Form1->Memo1->Lines->Add(
            "Вы поместили на первое место " + QString(Figures[Ranking[1]].Title) +
            ", это - Ваша основная фигура или субъективная форма. Именно она дает возможность "
            "определить Ваши основные, доминирующие черты характера и особенности поведения.");
        Form1->Memo1->Lines->Add("");
        Form1->Memo1->Lines->Add(
            "Остальные четыре фигуры - это своеобразные модуляторы, которые могут окрашивать "
            "ведущую мелодию поведения. Сила их влияния убывает с увеличением порядкового "
            "номера.");
        Form1->Memo1->Lines->Add("");
        Form1->Memo1->Lines->Add("Последняя фигура указывает на форму человека, взаимодействие с "
                                 "которым будет представлять для Вас наибольшие трудности.");
        ScrollMessagesToTop();
        Form1->StatusBar1->SetFocus();
        Form1->StatusBar1->Panels[0]->Text =
            "Для просмотра информации о фигуре щелкните на ней мышью";
        ArrangeByRank();
        DrawFigures(Form1->Canvas);
    }
    SayChoice();
}

void TForm1::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    if (Shift & (ssShift | ssAlt | ssCtrl)) {
        return; // with a modifier, the key is the menus' or the controls'
    }
    switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END: {
        // Highlight, as a move onto the figure does, leaving the cursor alone.
        const int i = FigureForKey(Key);
        Key = 0;
        if (i == 0 || i == HotFigure) {
            return;
        }
        if (HotFigure != 0) {
            Figures[HotFigure].Color = clBlack;
        }
        Figures[i].Color = clRed;
        HotFigure = std::uint8_t(i);
        DrawFigures(Form1->Canvas);
        break;
    }
    case VK_RETURN:
    case VK_SPACE:
        // Choice, or the figure's help topic, as a release over it does.
        Key = 0;
        FormMouseUp(Sender, mbLeft, Shift, 0, 0);
        break;
    default:
        break;
    }
}

void TForm1::N3Click(TObject*) {
    Form1->Close();
}

void TForm1::N5Click(TObject*) {
    WinHelpA(Form1->Handle(), kHelpFile, HELP_CONTEXT, 60);
}

void TForm1::N6Click(TObject*) {
    AboutBox->ShowModal();
}

void TForm1::Save1Click(TObject*) {
    SaveResult(Form1);
}

void TForm1::Print1Click(TObject*) {
    PrintResult(Form1);
}

void TForm1::Copy1Click(TObject*) {
    CopyResult();
}
