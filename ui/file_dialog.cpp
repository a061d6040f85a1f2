/*
 * Asks for a file name through a Qt dialog or through the installed answer function, one for the
 * whole program. Execute calls Ask, which fills FileName, and then remembers the file's folder in
 * InitialDir for the next call; a cancelled dialog leaves both as they were. QtFilters translates
 * the "|" separated filter for the Qt dialog.
 */
#include "ui/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "ui/error_display.h"

namespace {
TFileDialog::Answer dialogAnswer;
}

TFileDialog::TFileDialog(Kind kind, const QString& name, QObject* parent) : QObject(parent), kind_(kind) {
    setObjectName(name);
}

void TFileDialog::SetAnswer(Answer answer) { dialogAnswer = std::move(answer); }

QStringList TFileDialog::QtFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList result;
    // Takes the parts in pairs; a last part without a partner is ignored, so "A|*.a|B" gives one
    // entry.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // A description that lists its patterns in parentheses gets Qt's list instead.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        // "Soubory INI (*.ini)" becomes "Soubory INI"; without this the patterns would stand in
        // the entry twice.
        if (open >= 0 && description.endsWith(QLatin1Char(')'))) description = description.left(open).trimmed();
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (!patterns.contains(trimmed)) patterns << trimmed;
        }
        // A copy to loop over, because appending to the list being iterated would invalidate the
        // loop's iterators.
        const QStringList lower = patterns;
        for (const QString& pattern : lower) {
            const QString upper = pattern.toUpper();
            if (!patterns.contains(upper)) patterns << upper;
        }
        result << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

bool TFileDialog::Execute() {
    const bool chosen = Ask();
    // The next time the dialog starts in the folder of the file chosen now.
    if (chosen) {
        // A relative name is resolved against the current directory, so the remembered folder is
        // absolute.
        const QString folder = QFileInfo(QString::fromStdString(FileName)).absolutePath();
        if (!folder.isEmpty()) InitialDir = folder.toStdString();
    }
    return chosen;
}

bool TFileDialog::Ask() {
    ModalScope modal;
    if (dialogAnswer) return dialogAnswer(*this);

    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(kind_ == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(QtFilters(Filter));
    if (!InitialDir.empty()) dialog.setDirectory(QString::fromStdString(InitialDir));
    if (!FileName.empty()) dialog.selectFile(QString::fromStdString(FileName));
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    FileName = chosen.first().toStdString();
    return true;
}
