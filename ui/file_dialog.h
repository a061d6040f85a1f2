// A file-open or file-save dialog with a chosen file name, a filter and a starting folder.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <string>

class TFileDialog : public QObject {
    Q_OBJECT

public:
    enum class Kind { Open, Save };

    TFileDialog(Kind kind, const QString& name, QObject* parent);

    // The chosen file; when set before Execute, the dialog proposes it.
    std::string FileName;
    // Pairs of a description and its patterns, all separated by "|"; patterns by ";".
    std::string Filter;
    // The folder the dialog starts in.
    std::string InitialDir;

    // Shows the dialog; true when the user confirmed a file, which is then in FileName.
    // The open dialog accepts the name of a file that does not exist, and the save
    // dialog does not ask before an existing file is chosen. A confirmed file's folder
    // becomes the folder the dialog starts in next time.
    bool Execute();

    Kind DialogKind() const { return kind_; }

    // Answers every dialog instead of the user (tests): the function receives the dialog,
    // may set FileName, and returns what Execute returns. An empty function brings the
    // real dialogs back.
    using Answer = std::function<bool(TFileDialog& dialog)>;
    static void SetAnswer(Answer answer);

    // The filter in Qt's form: one "description (patterns)" entry per pair. The patterns
    // also list their upper-case forms, since file names on this system are case sensitive.
    static QStringList QtFilters(const std::string& filter);

private:
    bool Ask();
    Kind kind_;
};
