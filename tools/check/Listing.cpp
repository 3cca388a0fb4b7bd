#include "tools/check/Listing.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace dravix::check {

QString messageKind(const Diagnostic& d) {
    static const QRegularExpression where(QStringLiteral("^\\[[^\\]]*\\](?: [^:]*)?: "));
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
    static const QRegularExpression bracketed(QStringLiteral("\\[[^\\]]*\\]"));
    static const QRegularExpression inParentheses(QStringLiteral("\\([^)]*\\)"));
    static const QRegularExpression path(QStringLiteral("\\S*[/\\\\]\\S*"));
    static const QRegularExpression number(QStringLiteral("\\d+"));
    QString m = d.message;
    m.remove(where);
    m.replace(quoted, QStringLiteral("\"\""));
    m.replace(bracketed, QStringLiteral("[]"));
    m.replace(inParentheses, QStringLiteral("()"));
    m.replace(path, QStringLiteral("/"));
    m.replace(number, QStringLiteral("#"));
    return severityName(d.severity) + QLatin1Char(':') + d.noteKind + QLatin1Char(':') + m;
}

QStringList listedLines(const std::vector<Diagnostic>& diagnostics, bool withNotes) {
    struct Kind {
        int shown = 0;
        int more = 0;
        qsizetype moreLine = -1;  // the index of the line that counts the rest
        int lastLine = 0;
        QString where;  // "file:line: severity" of the first not shown
    };
    QHash<QString, Kind> kinds;
    QStringList lines;
    for (const Diagnostic& d : diagnostics) {
        if (d.severity == Severity::Note && !withNotes) continue;
        Kind& k = kinds[messageKind(d)];
        if (k.shown < kShownPerKind) {
            ++k.shown;
            lines << d.format();
            continue;
        }
        if (k.moreLine < 0) {
            k.moreLine = lines.size();
            lines << QString();
            // The count is written once all are known; where it goes is where the next would.
            k.where = d.file + QLatin1Char(':') + QString::number(d.line) +
                         QStringLiteral(": ") + severityName(d.severity);
        }
        ++k.more;
        k.lastLine = d.line;
    }
    for (const Kind& k : kinds) {
        if (k.moreLine < 0) continue;
        lines[k.moreLine] =
            QStringLiteral("%1: %2 more like the %3 above, up to line %4 (--json lists every one)")
                .arg(k.where, QString::number(k.more), QString::number(kShownPerKind),
                     QString::number(k.lastLine));
    }
    return lines;
}

namespace {

QString countOf(qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

}  // namespace

QString verdict(const std::vector<Diagnostic>& diagnostics) {
    qint64 errors = 0, warnings = 0;
    for (const Diagnostic& d : diagnostics) {
        errors += d.severity == Severity::Error ? 1 : 0;
        warnings += d.severity == Severity::Warning ? 1 : 0;
    }
    if (errors + warnings == 0) return QStringLiteral("clean");
    return countOf(errors, "error", "errors") + QStringLiteral(", ") +
           countOf(warnings, "warning", "warnings");
}

QString noteCounts(const std::vector<Diagnostic>& diagnostics) {
    std::vector<std::pair<QString, qint64>> counts;  // in the order first met
    for (const Diagnostic& d : diagnostics) {
        if (d.severity != Severity::Note) continue;
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& c) { return c.first == d.noteKind; });
        if (it == counts.end())
            counts.emplace_back(d.noteKind, 1);
        else
            ++it->second;
    }
    QStringList parts;
    for (const auto& [kind, n] : counts) {
        const QStringList forms = kind.split(QLatin1Char('|'));
        parts << QStringLiteral("%1 %2").arg(n).arg(n == 1 ? forms.first() : forms.last());
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace dravix::check
