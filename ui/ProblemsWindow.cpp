/*
 * Runs an external check program on the app folder, turns the JSON it prints into a list of
 * problems, and opens the chosen one in the author's editor. A refresh or a toggle of the notes
 * box leads to startCheck; when the process ends, checkFinished parses its output, showProblems
 * rebuilds the list and checked() is emitted. One QProcess serves all checks, so a request made
 * while it runs is remembered in pending_ and leads to a new run. Rows store an index into
 * problems_, so the list must be rebuilt whenever problems_ is replaced. The functions before the
 * class work without a window: they read the report and build the editor's command line.
 */
#include "ui/ProblemsWindow.h"

#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPalette>
#include <QStandardItemModel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/ErrorGuard.h"

namespace dravix {

// The text between the leading bracket and the first closing one: "[Main] Key: bad" has its "]" at
// 5, so mid(1, 4) gives "Main". A message without a closing bracket gives an empty string, as one
// that does not start with a bracket does.
QString Problem::section() const {
    // "[Section] Key: ...": the check's every message about a value starts so.
    if (!message.startsWith(QLatin1Char('['))) return QString();
    const qsizetype end = message.indexOf(QLatin1Char(']'));
    return end > 0 ? message.mid(1, end - 1) : QString();
}

// Gives "menu.ini:12: error: text". All four values go into one arg() call, so a "%1" inside a
// file name or message is not taken for a placeholder. showProblems also uses this text to find
// the selected row again.
QString Problem::printed() const {
    return QStringLiteral("%1:%2: %3: %4").arg(file, QString::number(line), severity, message);
}

// Tolerant of an incomplete report: a missing "diagnostics" gives an empty list, a missing or
// mistyped text becomes empty, and such a line becomes 0, which editorCommand takes as no line.
// The braces fill Problem by position, so their order matters.
std::vector<Problem> problemsOfReport(const QJsonObject& report) {
    std::vector<Problem> out;
    for (const QJsonValue& v : report.value(QLatin1String("diagnostics")).toArray()) {
        const QJsonObject o = v.toObject();
        out.push_back({o.value(QLatin1String("severity")).toString(),
                       o.value(QLatin1String("file")).toString(),
                       o.value(QLatin1String("line")).toInt(),
                       o.value(QLatin1String("message")).toString()});
    }
    return out;
}

namespace {

// How an editor is told the line to open its file at.
enum class LineForm { None, PlusLine, DashN, GotoColon, Colon };

// Compares the bare program name, without folder or ".exe" and whatever its case: "/usr/bin/vim"
// is cut after the slash at 8 and leaves "vim". Without a separator both searches give -1, and the
// cut starts at 0. The rest must match a listed name whole; a name not listed gives None, and the
// file is then opened without a line.
LineForm lineFormOf(const QString& program) {
    struct Known {
        LineForm form;
        QStringList names;
    };
    static const Known known[] = {
        // "+LINE FILE"
        {LineForm::PlusLine,
         {"vi", "vim", "nvim", "gvim", "view", "nano", "pico", "emacs", "emacsclient", "gedit",
          "kate", "kwrite", "geany", "mousepad", "pluma", "xed", "micro", "joe", "jed", "ne",
          "mcedit", "gnome-text-editor"}},
        {LineForm::DashN, {"notepad++"}},          // "-nLINE FILE"
        {LineForm::GotoColon, {"code", "codium"}},  // "--goto FILE:LINE"
        {LineForm::Colon, {"subl", "sublime_text"}},  // "FILE:LINE"
    };
    // The author may write a Windows path on either system.
    QString base = program.mid(std::max(program.lastIndexOf(QLatin1Char('/')),
                                        program.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) base.chop(4);
    for (const Known& k : known)
        if (k.names.contains(base, Qt::CaseInsensitive)) return k.form;
    return LineForm::None;
}

// In pixels: the gap kept between the menu and this window, the width wanted, and the least width
// still accepted beside the menu.
constexpr int kGap = 8;
constexpr int kWidth = 520;
constexpr int kLeastWidth = 240;

}  // namespace

EditorCommand editorCommand(const QString& command, const QString& file, int line) {
    QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty()) return {};
    EditorCommand out;
    out.program = words.takeFirst();
    out.arguments = words;
    // "xterm -e vim" starts vim too: the editor may be any word of the command.
    LineForm form = lineFormOf(out.program);
    // The first word that is recognised decides; later ones no longer change the form.
    for (const QString& w : words)
        if (form == LineForm::None) form = lineFormOf(w);
    // Without a real line number the file is passed alone, even to an editor whose form is known.
    if (line <= 0) form = LineForm::None;
    const QString n = QString::number(line);
    switch (form) {
        case LineForm::PlusLine:
            out.arguments << QLatin1Char('+') + n << file;
            break;
        case LineForm::DashN:
            out.arguments << QStringLiteral("-n") + n << file;
            break;
        case LineForm::GotoColon:
            out.arguments << QStringLiteral("--goto") << file + QLatin1Char(':') + n;
            break;
        case LineForm::Colon:
            out.arguments << file + QLatin1Char(':') + n;
            break;
        case LineForm::None:
            out.arguments << file;
            break;
    }
    return out;
}

// The editor given explicitly wins, then VISUAL, then EDITOR. A variable that holds nothing but
// blanks counts as unset, so EDITOR still gets its turn. An empty result means that choosing a
// problem starts no editor.
QString chosenEditor(const QString& given) {
    if (!given.isEmpty()) return given;
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const QString v = qEnvironmentVariable(name);
        if (!v.trimmed().isEmpty()) return v;
    }
    return QString();
}

// Builds the widgets and connections but starts no check: "Checking…" stays until a check has
// ended, and the first one comes from refresh() or the notes box.
ProblemsWindow::ProblemsWindow(const QString& checkProgram, const QString& appFolder,
                               const QString& editor, QWidget* parent)
    : QWidget(parent, Qt::Window),
      checkProgram_(checkProgram),
      appFolder_(appFolder),
      editor_(editor) {
    setWindowTitle(QStringLiteral("Problems: %1").arg(QFileInfo(appFolder).fileName()));
    setObjectName(QStringLiteral("problemsWindow"));
    setAccessibleName(windowTitle());
    // Beside the menu, which keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    fault_ = new QLabel(this);
    fault_->setObjectName(QStringLiteral("fault"));
    fault_->setWordWrap(true);
    QPalette red = fault_->palette();
    red.setColor(QPalette::WindowText, QColor(0xb0, 0, 0));
    fault_->setPalette(red);
    QFont bold = fault_->font();
    bold.setBold(true);
    fault_->setFont(bold);
    fault_->hide();
    notes_ = new QCheckBox(QStringLiteral("Show &notes (as --verbose does)"), this);
    notes_->setObjectName(QStringLiteral("notes"));
    list_ = new QListView(this);
    model_ = new QStandardItemModel(this);
    list_->setModel(model_);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setObjectName(QStringLiteral("problems"));
    list_->setAccessibleName(QStringLiteral("Problems"));
    list_->setWordWrap(true);
    // Enter in the list is taken by eventFilter, since the clicked signal connected below tells of
    // the mouse alone.
    list_->installEventFilter(this);
    summaryLabel_ = new QLabel(QStringLiteral("Checking…"), this);
    summaryLabel_->setObjectName(QStringLiteral("summary"));
    summaryLabel_->setWordWrap(true);
    summaryLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(fault_);
    layout->addWidget(notes_);
    layout->addWidget(list_, 1);
    layout->addWidget(summaryLabel_);
    resize(kWidth, 388);
    // The list takes the keys when the window is first made active: the arrows and Enter.
    list_->setFocus();

    connect(notes_, &QCheckBox::toggled, this, guard("notes", [this](bool) { startCheck(); }));
    connect(list_, &QAbstractItemView::clicked, this,
            guard("problemChosen", [this](const QModelIndex& row) { choose(row); }));
    connect(&check_, &QProcess::finished, this,
            guard("checkFinished", [this](int, QProcess::ExitStatus) { checkFinished(); }));
    // A program that cannot be started never emits finished, so that failure is reported from
    // here. An error that leaves the process running is passed over, as its end is still to come.
    connect(&check_, &QProcess::errorOccurred, this, guard("checkFinished", [this](QProcess::ProcessError) {
                if (check_.state() == QProcess::NotRunning) checkFinished();
            }));
}

// Disconnected before the kill: otherwise the end of the process would call checkFinished on a
// window being destroyed, and with pending_ set that would even start another check. The wait for
// the process is limited to two seconds.
ProblemsWindow::~ProblemsWindow() {
    check_.disconnect(this);
    check_.kill();
    check_.waitForFinished(2000);
}

// Tries the right side at full width, then the left, then the roomier side narrowed, and last the
// space below. With a screen from 0 to 1919, no frame and a menu from 300 to 1599, right is 312
// and left 292: both are under 520, but 312 is over 240, so the window becomes 312 wide at x 1608.
void ProblemsWindow::placeBeside(const QWidget& menu) {
    const QRect m = menu.frameGeometry();
    const QScreen* screen = menu.screen() ? menu.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 14, 1 << 14);
    // What this window's frame adds to its client area, as far as it is known yet.
    const int frame = std::max(0, frameGeometry().width() - width());
    const int right = area.right() - (m.right() + kGap);
    const int left = (m.left() - kGap) - area.left();
    int w = kWidth;
    int x;
    if (right >= w + frame) {
        x = m.right() + 1 + kGap;
    } else if (left >= w + frame) {
        x = m.left() - kGap - w - frame;
    } else if (std::max(right, left) >= kLeastWidth + frame) {
        // Narrower, on the side with more room.
        w = std::max(right, left) - frame;
        // On the left the narrowed window and its frame fill the room exactly, so it starts at the
        // screen's edge and ends at the gap.
        x = right >= left ? m.right() + 1 + kGap : area.left();
    } else {
        // No room on either side: below the menu, still not over it.
        const int top = m.bottom() + 1 + kGap;
        resize(std::min(kWidth, area.width()), std::max(120, std::min(height(), area.bottom() - top)));
        move(std::max(area.left(), m.left()), top);
        return;
    }
    // At least as tall as the menu; a window already taller keeps its height.
    resize(w, std::max(height(), m.height()));
    move(x, std::max(area.top(), m.top()));
}

// The fault is shown above the list, apart from the check's own result, and an empty one hides the
// label. The check runs either way.
void ProblemsWindow::refresh(const QString& fault) {
    fault_->setText(fault);
    fault_->setAccessibleName(fault);
    fault_->setVisible(!fault.isEmpty());
    startCheck();
}

QString ProblemsWindow::summary() const {
    return summaryLabel_->text();
}

QString ProblemsWindow::faultText() const {
    return fault_->text();
}

// However many requests come during a run, they lead to one further run. The notes box is read
// here, so that run uses its state at that time.
void ProblemsWindow::startCheck() {
    if (check_.state() != QProcess::NotRunning) {
        pending_ = true;  // the newest files are checked once this check is done
        return;
    }
    pending_ = false;
    QStringList args{QStringLiteral("--json")};
    if (notes_->isChecked()) args << QStringLiteral("--verbose");
    args << appFolder_;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The check builds the window off the screen, as it does from a terminal.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    check_.setProcessEnvironment(env);
    check_.start(checkProgram_, args);
}

void ProblemsWindow::checkFinished() {
    // The result of an overtaken run is dropped: it is neither shown nor announced by checked().
    if (pending_) {
        startCheck();
        return;
    }
    const QByteArray out = check_.readAllStandardOutput();
    const QByteArray err = check_.readAllStandardError();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &parseError);
    // The exit code is not looked at: a program that ends normally with a nonzero code still has
    // its report shown, as long as the output is a JSON object. A failed start leaves no output,
    // so it is caught by the parse error.
    if (check_.exitStatus() != QProcess::NormalExit || parseError.error != QJsonParseError::NoError ||
        !doc.isObject()) {
        problems_.clear();
        summary_ = QStringLiteral("The check could not be run (%1): %2")
                       .arg(QDir::toNativeSeparators(checkProgram_),
                            check_.error() == QProcess::FailedToStart
                                ? QStringLiteral("it did not start")
                                : QString::fromLocal8Bit(err).trimmed());
    } else {
        problems_ = problemsOfReport(doc.object());
        summary_ = doc.object().value(QLatin1String("summary")).toString();
    }
    showProblems();
    emit checked();
}

void ProblemsWindow::showProblems() {
    // Read before the model is cleared, which loses the current row. The row is found again by its
    // whole text, so a problem whose line number moved is not recognised and the first row is
    // chosen instead.
    const QString before = list_->currentIndex().data().toString();
    model_->clear();
    const bool withNotes = notes_->isChecked();
    QModelIndex again;
    for (size_t i = 0; i < problems_.size(); ++i) {
        const Problem& p = problems_[i];
        if (p.severity == QLatin1String("note") && !withNotes) continue;
        auto* item = new QStandardItem(p.printed());
        // The index into problems_, not the row: with a hidden note at 0, the first row shown
        // stands for problem 1.
        item->setData(int(i), Qt::UserRole);
        item->setToolTip(p.printed());
        // Heard as the tool prints it, the severity first.
        item->setData(QStringLiteral("%1, %2 line %3: %4")
                          .arg(p.severity, QFileInfo(p.file).fileName(), QString::number(p.line),
                               p.message),
                      Qt::AccessibleTextRole);
        if (p.severity == QLatin1String("error")) item->setForeground(QColor(0xb0, 0, 0));
        model_->appendRow(item);
        if (item->text() == before) again = item->index();
    }
    if (model_->rowCount() == 0) {
        auto* none = new QStandardItem(QStringLiteral("No problems"));
        // Enabled but not selectable, and without UserRole data, so choose() ignores a click on
        // it.
        none->setFlags(Qt::ItemIsEnabled);
        none->setData(none->text(), Qt::AccessibleTextRole);
        model_->appendRow(none);
    } else {
        list_->setCurrentIndex(again.isValid() ? again : model_->index(0, 0));
    }
    summaryLabel_->setText(summary_);
    summaryLabel_->setAccessibleName(summary_);
}

// The texts as displayed, including "No problems" when that row stands in for an empty list.
QStringList ProblemsWindow::rows() const {
    QStringList out;
    for (int r = 0; r < model_->rowCount(); ++r) out << model_->index(r, 0).data().toString();
    return out;
}

bool ProblemsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded(QStringLiteral("problemChosen"), [this] { choose(list_->currentIndex()); });
            // Consumed here, so the view does not handle the same key press as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Reached by a click and by Enter, so the row may be invalid or the "No problems" one; both are
// turned away first.
void ProblemsWindow::choose(const QModelIndex& row) {
    if (!row.isValid() || !row.data(Qt::UserRole).isValid()) return;
    const int index = row.data(Qt::UserRole).toInt();
    if (index < 0 || size_t(index) >= problems_.size()) return;
    // A copy, because a slot of problemChosen may bring on a new check that replaces problems_,
    // and the problem is still needed after the signal.
    const Problem p = problems_[size_t(index)];
    emit problemChosen(p);
    // The signal goes out even when no editor is set or the problem names no file; just the start
    // of the editor is skipped.
    if (editor_.isEmpty() || p.file.isEmpty()) return;
    lastEditor_ = editorCommand(editor_, p.file, p.line);
    // Started detached, so the editor stays open when this window or the whole program closes.
    if (!lastEditor_.program.isEmpty())
        QProcess::startDetached(lastEditor_.program, lastEditor_.arguments);
}

}  // namespace dravix
