// Preloaded into a program: building its "Application Error" box brings the toolkit down, as it can when
// no memory is left for the box.

#include <QMessageBox>

#include <csignal>
#include <cstdlib>

// Takes the place of the toolkit's own for calls from the program; the toolkit's calls among its own
// functions are bound inside its library and do not come here.
QMessageBox::QMessageBox(Icon, const QString&, const QString&, StandardButtons, QWidget*, Qt::WindowFlags)
{
    std::raise(SIGSEGV);
    std::abort();
}
