// The reference for start-up: a bare Qt frameless window showing one JPEG, painted; with a line
// of text, also that line in the content tree's font (Arial, 11 pixels) beneath the picture, so
// that it pays for loading the fonts as the menu's tree does when it first draws.
//
//   bench_start_bare PICTURE.jpg [TEXT]
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "Child.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: bench_start_bare PICTURE.jpg [TEXT]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const QPixmap pixmap(file);
    if (pixmap.isNull()) {
        std::fprintf(stderr, "bench_start_bare: cannot read %s\n", argv[1]);
        return 1;
    }
    QWidget frame;  // before the picture, which it may hold, so that it goes last
    QLabel picture;
    picture.setPixmap(pixmap);
    QWidget* shown = &picture;
    if (argc == 3) {
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(&picture);
        auto* text = new QLabel(QString::fromUtf8(argv[2]));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(11);
        text->setFont(font);
        layout->addWidget(text);
        shown = &frame;
    } else {
        picture.resize(pixmap.size());
    }
    QWidget& window = *shown;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.show();
    window.repaint();
    bench::child::reportDone();
    std::fflush(stdout);
    std::_Exit(0);
}
