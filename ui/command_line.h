// The window's command line, as the menu entry or a file manager starts it:
// KavoBitmap [FILE]. FILE opens as a file dropped on the window does.
#pragma once

#include <QStringList>

// The files named on the command line. --help and --version are answered, and an unknown
// option is refused, on standard output or error, and end the program (QCommandLineParser).
QStringList FilesFromCommandLine(const QStringList& arguments);
