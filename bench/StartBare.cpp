// The reference for start-up: a bare Qt frameless window showing one JPEG, painted.
//
//   bench_start_bare PICTURE.jpg
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "Child.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_start_bare PICTURE.jpg\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QLabel window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    const QPixmap picture(file);
    if (picture.isNull()) {
        std::fprintf(stderr, "bench_start_bare: cannot read %s\n", argv[1]);
        return 1;
    }
    window.setPixmap(picture);
    window.resize(picture.size());
    window.show();
    window.repaint();
    bench::child::reportDone();
    std::fflush(stdout);
    std::_Exit(0);
}
