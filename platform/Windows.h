// The few window-system calls and constants the program uses: the help call, the
// shell call and the edit-control messages, with hooks that let tests watch them.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

using HWND = QWidget*;
using UINT = unsigned int;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using HINSTANCE = std::intptr_t;
using WORD = std::uint16_t;

// Edit-control messages.
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_SCROLLCARET = 0x00B7;

// Virtual-key codes: the keys a form's key handler is told about.
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_F10 = 0x79;

// Help commands.
constexpr UINT HELP_CONTEXT = 0x0001;

// Show commands.
constexpr int SW_SHOW = 5;

// Opens help topic dwData of the help file lpszHelp in the help viewer (the help
// library answers it).
BOOL WinHelpA(HWND hWndMain, const char* lpszHelp, UINT uCommand, ULONG_PTR dwData);

// Hands lpFile (a web address or a "mailto:" address) to the desktop, which opens it
// with the user's program for it.
HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                        const char* lpParameters, const char* lpDirectory, int nShowCmd);

// What a call asked for, as a test sees it.
struct THelpCall {
    HWND Window;
    QString File;
    UINT Command;
    ULONG_PTR Data;
};
struct TShellCall {
    HWND Window;
    QString Operation;
    QString File;
    int ShowCommand;
};

// Replaces what the calls do; an empty function restores the real behaviour.
void SetHelpHandler(std::function<void(const THelpCall&)> handler);
void SetShellHandler(std::function<void(const TShellCall&)> handler);
