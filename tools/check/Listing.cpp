#include "tools/check/Listing.h"

#include <QHash>
#include <algorithm>

#include "common/Text.h"

namespace dravix::check {

namespace {

// Each span from an opening character to the next closing one becomes the two alone; an opening
// character with no closing one after it stays as it is.
void emptyEachSpan(QString& m, QChar open, QChar close) {
    for (qsizetype i = m.indexOf(open); i >= 0; i = m.indexOf(open, i + 2)) {
        const qsizetype j = m.indexOf(close, i + 1);
        if (j < 0) return;
        m.remove(i + 1, j - i - 1);
    }
}

// "[Section] Key: " or "[Section]: " at the start: where the message was found.
qsizetype wherePrefixLength(const QString& m) {
    if (!m.startsWith(QLatin1Char('['))) return 0;
    const qsizetype close = m.indexOf(QLatin1Char(']'));
    if (close < 0) return 0;
    if (m.mid(close + 1, 1) == QLatin1String(" ")) {
        const qsizetype colon = m.indexOf(QLatin1Char(':'), close + 1);
        if (colon >= 0 && m.mid(colon + 1, 1) == QLatin1String(" ")) return colon + 2;
    }
    return m.mid(close + 1, 2) == QLatin1String(": ") ? close + 3 : 0;
}

}  // namespace

QString messageKind(const Diagnostic& d) {
    // Two messages are of one kind when they differ only in what they name: where, quoted
    // texts, sections, asides, paths and numbers.
    QString m = d.message.mid(wherePrefixLength(d.message));
    emptyEachSpan(m, QLatin1Char('"'), QLatin1Char('"'));
    emptyEachSpan(m, QLatin1Char('['), QLatin1Char(']'));
    emptyEachSpan(m, QLatin1Char('('), QLatin1Char(')'));
    QString kind;
    kind.reserve(m.size());
    for (qsizetype i = 0; i < m.size();) {
        if (isAsciiSpace(m[i])) {
            kind += m[i++];
            continue;
        }
        qsizetype end = i;
        bool slash = false;
        while (end < m.size() && !isAsciiSpace(m[end])) {
            slash = slash || m[end] == QLatin1Char('/') || m[end] == QLatin1Char('\\');
            ++end;
        }
        if (slash) {
            kind += QLatin1Char('/');
            i = end;
            continue;
        }
        for (; i < end; ++i) {
            if (!isAsciiDigit(m[i])) {
                kind += m[i];
            } else if (i == 0 || !isAsciiDigit(m[i - 1])) {
                kind += QLatin1Char('#');
            }
        }
    }
    return severityName(d.severity) + QLatin1Char(':') + d.noteKind + QLatin1Char(':') + kind;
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
            k.where = d.where() + QStringLiteral(": ") + severityName(d.severity);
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

QString countOf(qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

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
