#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

namespace dravix::check {

// The tool's help under the name it was started by, one line for each option: Qt's own help
// needs an application object for the name, and the tool reads its command line before one
// exists.
QString helpText(const char* argv0, const QCommandLineParser& parser,
                 const QList<QCommandLineOption>& options);

}  // namespace dravix::check
