// The main window: the test's figures, its messages, status line and menu.
#pragma once

#include "Forms.h"
#include "ui_Unit1.h"

class TForm1 : public TForm, public Ui_TForm1 {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* Owner);

  public slots:
    void FormPaint(TObject* Sender);
    void FormCreate(TObject* Sender);
    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void N1Click(TObject* Sender = nullptr);
    void N3Click(TObject* Sender = nullptr);
    void N5Click(TObject* Sender = nullptr);
    void N6Click(TObject* Sender = nullptr);
    void Save1Click(TObject* Sender = nullptr);
    void Print1Click(TObject* Sender = nullptr);
    void Copy1Click(TObject* Sender = nullptr);

  private:
    // Offers the result's commands (Save1, Print1, Copy1) exactly while a result is shown.
    void OfferResultCommands();
};

extern TForm1* Form1;
