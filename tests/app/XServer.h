#pragma once

#include <QProcess>
#include <QProcessEnvironment>

// An X server of the test's own (Xvfb, which picks a free display and names it), and an environment for
// the program that points at it and holds nothing of the caller's desktop.
class XServer {
public:
    explicit XServer(const QString& screen = QStringLiteral("1280x1024x24")); // width x height x depth
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    static bool Available(); // Xvfb is installed

    // Empty when the server did not come up.
    QString Display() const { return display_; }
    QProcessEnvironment ProgramEnvironment() const;

    void Kill(); // goes away at once, as a crashed or stopped server does

private:
    QProcess server_;
    QString display_;
};
