#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>

#include "ui/UnitAbout.h"
#include "ui/UnitMain.h"
#include "ui/UnitSplash.h"

namespace dravix {

// The menu's three windows. Made in this order, each constructor setting its window's reference
// before its create step runs; destroyed the other way round.
struct MenuWindows {
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmSplash> splash;
    std::unique_ptr<TfrmAbout> about;
};

// The windows reach each other only through these: the main window asks, by its signals, for
// the splash (shown and painted before the fill, raised above it once it is on the screen) and
// for the modal About window; its session tells the splash's bar of the work the person waits
// for.
void connectSplash(TfrmMain& main, TfrmSplash& splash);
void connectAbout(TfrmMain& main, TfrmAbout& about);

// First thing in main(), before anything else looks at the command line: a process started as a
// helper that reads the medium serves and never returns; the menu allows one such helper for
// each picture-reading thread and one for opening items (on Linux processes of their own,
// started when first needed, so that closing the menu never waits for a read the medium holds
// up).
void prepareMediumHelpers(int argc, char** argv);

// A message handler's part for what stops Qt before the window can open (no display, no
// platform plugin): said on standard error under the program's name, and the program ends with
// status 1 instead of Qt's abort. Anything else is left to the caller.
void endIfWindowCannotOpen(QtMsgType type, const QMessageLogContext& context,
                           const QString& message, const char* program);

// Without a single font the window would show pictures and no word (a system with no font
// configuration, or no fonts installed): said on standard error under the program's name, and
// the program ends with status 1. Called once the application object exists.
void endIfNoFonts(const char* program);

// The menu takes no arguments: it reads the disc from the folder it lives in. Someone who gives
// it some ("--help", a folder) hears so in one line, and the menu goes on as without them. The
// line for the arguments after the program's name; empty when there are none.
QString ignoredArgumentsNote(const QStringList& arguments);
void noteIgnoredArguments(int argc, char** argv);

// The menu says nothing to the person at it, not even on a terminal: Qt's own warnings (a
// missing runtime folder, a font) are dropped too. The author tool reports problems. Called
// before the application object exists.
void silenceQtMessages();

// Everything the program does between making its application object and running the message
// loop: the task bar's title and icon, the font substitutes, the three windows for a menu whose
// executable lives at exePath and connected, closing the main window ending the program, and the
// main window shown (the show step: the splash painted, then the tree filled).
MenuWindows openMenu(const QString& exePath);

// The whole program after silenceQtMessages(): the application object (which sees the
// program's name alone, never the rest of the command line), openMenu, the message loop. The
// menu runs from its executable's own folder; the author tool's preview passes the application
// folder of a disc instead, so the menu need not be copied there, and its live parts (opened,
// called once the windows are up).
int runMenu(char** argv, const QString& appFolder = QString(),
            const std::function<void(MenuWindows&)>& opened = {});

// Ends the program at once with this status, once its message loop is over. Nothing is torn
// down: the menu keeps nothing that needs saving, and a thread of the picture reader may be
// stuck in a read of the medium for as long as the medium likes; waiting for it would keep a
// closed menu alive.
[[noreturn]] void leaveMenu(int status);

}  // namespace dravix
