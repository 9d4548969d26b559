// The about box: the program's name and version, the test's name, and two links.
#pragma once

#include "Forms.h"
#include "ui_Unit3.h"

class TAboutBox : public TForm, public Ui_TAboutBox {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* Owner);

  public slots:
    void Label1Click(TObject* Sender);
    void Label3Click(TObject* Sender);
};

extern TAboutBox* AboutBox;
