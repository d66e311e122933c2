// The yardstick for start-up and memory: an empty Qt window of the main window's size.
//
//   zenthoral-bare-window [--first-paint] [--text]   (the toolkit's own options too)
//
// With --first-paint it reports its first paint and ends; otherwise it stays until closed or killed.
// With --text it shows one line of text, so that it pays the font system's first use as any window
// with text does; without, it shows nothing at all.

#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Zenthoral"));
    window.resize(462, 341);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--first-paint") == 0)
            ReportFirstPaint(window);
        else if (std::strcmp(argv[i], "--text") == 0)
            (new QLabel(QStringLiteral("Press Start button then type in here:"), &window))->move(8, 8);
        else {
            std::fprintf(stderr, "zenthoral-bare-window: unknown option '%s'\n", argv[i]);
            return 2;
        }
    }
    window.show();
    return application.exec();
}
