/*
 * Gives the arguments to QCommandLineParser and returns what remains after the options. The list
 * can hold more than one name, since the parser does not enforce the usage text.
 */
#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

QStringList FilesFromCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Komprese obrázků malými neuronovými sítěmi."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("soubor"),
                                 QStringLiteral("Obrázek (BMP, JPEG, KVB), síť (INI) nebo práce (KAVO) k otevření."),
                                 QStringLiteral("[soubor]"));
    // Needs the application object, whose version --version prints.
    parser.process(arguments);
    return parser.positionalArguments();
}
