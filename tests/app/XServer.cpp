/*
 * Runs one Xvfb for a test and hands out the environment that leads a program to it. The
 * constructor returns only once the server has named its display or has failed to, so Display can
 * be read straight afterwards.
 */
#include "XServer.h"

#include "WithoutTheCallersDesktop.h"

#include <QStandardPaths>
#include <QTest>

XServer::XServer(const QString& screen)
{
    if (!Available())
        return;
    // With -noreset the server does not reset itself when its last client leaves.
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"), screen,
                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // The output can come in pieces, so it is gathered up to the newline: "99" and a newline give
    // ":99".
    QByteArray named;
    if (server_.waitForStarted()
        && QTest::qWaitFor([&] { return (named += server_.readAllStandardOutput()).endsWith('\n'); }, 60'000))
        display_ = QLatin1Char(':') + QString::fromLatin1(named.trimmed());
}

XServer::~XServer()
{
    Kill();
}

bool XServer::Available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

QProcessEnvironment XServer::ProgramEnvironment() const
{
    QProcessEnvironment environment = WithoutTheCallersDesktop();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display_);
    // A set address keeps D-Bus from looking for a session bus by itself, as it may when the
    // variable is unset.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    return environment;
}

void XServer::Kill()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.kill();
    server_.waitForFinished();
}
