#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

namespace dravix::test {

QString sourceDir() {
    return QStringLiteral(DRAVIX_SOURCE_DIR);
}

QString corporaDir() {
    const QString env = qEnvironmentVariable("DRAVIX_CORPORA");
    const QString dir = env.isEmpty() ? sourceDir() + QStringLiteral("/../shared/corpora") : env;
    return QFileInfo(dir).isDir() ? QDir(dir).absolutePath() : QString();
}

QString writeFile(const QString& dir, const QString& relativePath, const QByteArray& bytes) {
    const QString path = QDir(dir).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write(bytes);
    return path;
}

QByteArray encoded(const QImage& image, const char* qtFormat, int quality, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormat);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image)) return QByteArray();
    return bytes;
}

QByteArray crlf(const QByteArray& text) {
    QByteArray out = text;
    out.replace("\n", "\r\n");
    return out;
}

QString catalogueForm(const QString& nativePath) {
    QString s = nativePath;
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return s;
}

}  // namespace dravix::test
