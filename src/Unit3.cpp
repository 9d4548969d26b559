/*
 * The about box's two link labels open the web address and a mailto link through the shell.
 */
#include "Unit3.h"

#include "Orvenna.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* Owner) : TForm(Owner) {
    setupUi(this);
}

void TAboutBox::Label1Click(TObject*) {
    ShellExecuteA(nullptr, nullptr, ORVENNA_WEB_ADDRESS, nullptr, nullptr, SW_SHOW);
}

void TAboutBox::Label3Click(TObject*) {
    ShellExecuteA(nullptr, nullptr, "mailto:" ORVENNA_EMAIL_ADDRESS, nullptr, nullptr, SW_SHOW);
}
