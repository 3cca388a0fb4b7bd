/*
 * Builds the help as one string in two passes: the first turns each option into its left column,
 * the second pads those to a common width and adds the descriptions. Of the parser it uses the
 * application description alone, so an option that is not in `options` stays out of the help even
 * if the parser accepts it.
 */
#include "tools/check/Help.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace dravix::check {

QString helpText(const char* argv0, const QCommandLineParser& parser,
                 const QList<QCommandLineOption>& options) {
    QString name = QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
    if (name.isEmpty()) name = QStringLiteral("dravixcd-check");
    QStringList left;
    for (const QCommandLineOption& o : options) {
        QStringList names;
        for (const QString& n : o.names())
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString l = names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty()) l += QLatin1Char(' ') + o.valueName();
        left << l;
    }
    qsizetype width = 0;
    for (const QString& l : left) width = std::max(width, l.size());
    QString text = QStringLiteral("Usage: %1 [options] [APPFOLDER]\n\n").arg(name);
    text += parser.applicationDescription() + QStringLiteral("\n\nOptions:\n");
    // `left` was filled in the order of `options`, so one index serves both. A single arg() call
    // takes both texts, so a "%1" inside an option's text is not filled in.
    for (qsizetype i = 0; i < options.size(); ++i)
        text += QStringLiteral("  %1  %2\n")
                    .arg(left[i].leftJustified(width), options[i].description().simplified());
    text += QStringLiteral(
                "\nAPPFOLDER: the application folder, where CDIndex.inf is (default: the current "
                "folder).\n");
    return text;
}

}  // namespace dravix::check
