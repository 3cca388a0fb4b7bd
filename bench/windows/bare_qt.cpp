// The reference for the Windows menu's start: a bare Qt frameless window showing one JPEG,
// built with the same static Qt and flags as dravixcd.exe, so that what Qt's own start costs
// under the same conditions is the yardstick.
//
//   bare_qt.exe PICTURE.jpg
#include <QApplication>
#include <QLabel>
#include <QPixmap>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    QLabel window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("BareQt"));
    const QPixmap picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) return 1;
    window.setPixmap(picture);
    window.resize(picture.size());
    window.show();
    return app.exec();
}
