// Orvenna: starts the application with its main window and about box.
#include "Forms.h"
#include "Unit1.h"
#include "Unit3.h"

int main(int, char** argv) {
    TApplication application;
    Application->Initialize(argv[0]);
    Application->Title = "Orvenna";
    Application->CreateForm(Form1);
    Application->CreateForm(AboutBox);
    Application->Run();
    return 0;
}
