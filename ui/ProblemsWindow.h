#pragma once

#include <QModelIndex>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QListView;
class QStandardItemModel;
class QJsonObject;

namespace dravix {

// One line of what dravixcd-check prints.
struct Problem {
    QString severity;  // error, warning, note
    QString file;      // native path
    int line = 0;
    QString message;   // "[Section] Key: what is wrong, what to write"
    QString section() const;  // the section the message names, or empty
    // As the tool prints it: file:line: severity: message.
    QString printed() const;
};
// The problems of the tool's JSON form, in its order.
std::vector<Problem> problemsOfReport(const QJsonObject& report);

// How the author's editor is started at a file's line: the command as the author gave it, split
// as a shell would split it (but started without one), then "+LINE FILE" for the editors known
// to take it, the file alone for any other.
struct EditorCommand {
    QString program;  // empty: no editor
    QStringList arguments;
};
EditorCommand editorCommand(const QString& command, const QString& file, int line);
// --editor's value when given, else VISUAL, else EDITOR (empty when none is set).
QString chosenEditor(const QString& given);

// The author's preview: a window beside the menu listing what dravixcd-check prints for the
// disc as it is now, run again on every reload. Choosing a problem (a click, or the arrows and
// Enter) tells of it, so that the menu selects its item, and opens its file at its line in the
// author's editor. The check runs as a program of its own: the window and the menu never wait
// for it.
class ProblemsWindow : public QWidget {
    Q_OBJECT
  public:
    // checkProgram is dravixcd-check; editor the command that opens a file (empty: none).
    ProblemsWindow(const QString& checkProgram, const QString& appFolder, const QString& editor,
                   QWidget* parent = nullptr);
    ~ProblemsWindow() override;

    // Beside the menu's window, never over it: on its right, or its left where the screen has
    // no room on the right.
    void placeBeside(const QWidget& menu);
    // Checks the disc again. fault: why the menu shows an older state than the files hold
    // (empty: it shows them as they are).
    void refresh(const QString& fault = QString());
    bool isChecking() const { return check_.state() != QProcess::NotRunning || pending_; }
    const std::vector<Problem>& problems() const { return problems_; }
    QListView* list() const { return list_; }
    // The rows as listed: the problems as the tool prints them, or "No problems".
    QStringList rows() const;
    QCheckBox* notesSwitch() const { return notes_; }
    QString summary() const;
    QString faultText() const;
    // The editor command the last choice started, for the tests.
    const EditorCommand& lastEditorCommand() const { return lastEditor_; }

  signals:
    void problemChosen(const Problem& problem);
    void checked();  // the list shows the newest check

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void startCheck();
    void checkFinished();
    void showProblems();
    void choose(const QModelIndex& row);

    QString checkProgram_;
    QString appFolder_;
    QString editor_;
    QProcess check_;
    bool pending_ = false;  // a check was asked for while one ran
    std::vector<Problem> problems_;
    QString summary_;
    EditorCommand lastEditor_;
    QLabel* fault_ = nullptr;
    QCheckBox* notes_ = nullptr;
    QListView* list_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
};

}  // namespace dravix
