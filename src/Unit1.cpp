#include "Unit1.h"

#include "Unit2.h"
#include "Unit3.h"

TForm1* Form1 = nullptr;

namespace {

const char* const kHelpFile = "Base.db";

void ScrollMessagesToTop() {
    Form1->Memo1->SelStart = int(Form1->Memo1->Perform(EM_LINEINDEX, 0, 0));
    Form1->Memo1->Perform(EM_SCROLLCARET, 0, 0);
}

} // namespace

TForm1::TForm1(QWidget* Owner) : TForm(Owner) {
    setupUi(this);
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
