/*
 * Starts a headless compositor for a test and records how to reach it. The constructor does the
 * whole start and tells of failure by leaving the display names empty. Weston is started directly;
 * mutter first gets a bus, whose address goes into its environment. Readiness is read from the log
 * file, which WaitForLog polls, and SessionEnvironment then hands the names found to the program
 * under test.
 */
#include "Compositor.h"

#include "WithoutTheCallersDesktop.h"
#include "XServer.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {

// Bounds each wait by itself, not the whole start: mutter's has three such waits, one for the bus
// and two for log lines.
constexpr int StartBoundMs = 60'000;

QStringList Programs(Compositor::Kind kind)
{
    if (kind == Compositor::Kind::Weston)
        return {QStringLiteral("weston")};
    return {QStringLiteral("mutter"), QStringLiteral("Xwayland"), QStringLiteral("dbus-daemon")};
}

// A compositor left behind by a killed test would hold its runtime folder and XWayland's display.
void DieWithTheTest(QProcess& process)
{
    // Runs in the child between fork and exec, so it must keep to async-signal-safe calls. The
    // setting survives the exec; it has to be installed before start().
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace

Compositor::Compositor(Kind kind)
{
    if (!Missing(kind).isEmpty() || !runtime_.isValid())
        return;
    QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = WithoutTheCallersDesktop();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment.insert(QStringLiteral("HOME"), runtime_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime_.filePath(QStringLiteral("config")));
    // Both streams go to one file instead of a pipe, so Log() can read the text from its beginning
    // as often as it likes, also after the process has ended.
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setStandardOutputFile(runtime_.filePath(QStringLiteral("compositor.log")));
    DieWithTheTest(server_);
    const QString socket = QStringLiteral("wayland-test");
    if (kind == Kind::Weston) {
        server_.setProcessEnvironment(environment);
        server_.start(QStringLiteral("weston"),
                      {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + socket,
                       QStringLiteral("--width=1600"), QStringLiteral("--height=1200"), QStringLiteral("--idle-time=0")});
        // The name is stored only when the shell has been launched and the socket file exists, so
        // a test that sees a name can connect.
        if (server_.waitForStarted()
            && WaitForLog(QStringLiteral("launching '\\S*weston-desktop-shell'"), nullptr, StartBoundMs)
            && QTest::qWaitFor([&] { return QFile::exists(runtime_.filePath(socket)); }, StartBoundMs))
            waylandDisplay_ = socket;
        return;
    }
    if (!StartBus())
        return;
    // No key repeat: a key sent from outside is one press, also on a machine too busy to take its
    // release before the repeat would begin.
    QDir().mkpath(runtime_.filePath(QStringLiteral("config/glib-2.0/settings")));
    QFile settings(runtime_.filePath(QStringLiteral("config/glib-2.0/settings/keyfile")));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[org/gnome/desktop/peripherals/keyboard]\nrepeat=false\n");
    // Closing writes the buffered text to disk before mutter starts and reads its settings.
    settings.close();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    server_.setProcessEnvironment(environment);
    server_.start(QStringLiteral("mutter"),
                  {QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--virtual-monitor"),
                   QStringLiteral("1600x1200"), QStringLiteral("--wayland-display"), socket, QStringLiteral("--sm-disable")});
    QString x;
    // From "Using public X11 display :1" the group captures ":1", which is already in the form
    // DISPLAY takes.
    if (!server_.waitForStarted() || !WaitForLog(QStringLiteral("Using public X11 display (:\\d+)"), &x, StartBoundMs)
        || !WaitForLog(QStringLiteral("Using Wayland display name '") + socket, nullptr, StartBoundMs))
        return;
    // The authority file's name has a varying ending, so it is found by pattern; it begins with a
    // dot and would not be listed without QDir::Hidden.
    const QStringList auth
        = QDir(runtime_.path()).entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
    if (auth.isEmpty())
        return;
    // The three are set together at the end, so a start that fails halfway leaves them all empty.
    xDisplay_ = x;
    xAuthority_ = runtime_.filePath(auth.first());
    waylandDisplay_ = socket;
}

Compositor::~Compositor()
{
    // The compositor goes before the bus it is connected to, and both have ended before the
    // runtime folder is removed with its member.
    Kill();
    bus_.kill();
    bus_.waitForFinished();
}

QString Compositor::Missing(Kind kind)
{
    QStringList missing;
    for (const QString& program : Programs(kind))
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing << program;
    // The program's way onto the compositor.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so")))
        missing << QStringLiteral("the toolkit's Wayland platform (qt6-wayland)");
    return missing.join(QLatin1Char(' '));
}

bool Compositor::StartBus()
{
    DieWithTheTest(bus_);
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--address=unix:path=") + runtime_.filePath(QStringLiteral("bus")),
                QStringLiteral("--print-address=1")});
    QByteArray said;
    // The address may arrive in pieces, so each poll appends to what came before; the newline
    // shows that it is complete.
    if (!bus_.waitForStarted()
        || !QTest::qWaitFor([&] { return (said += bus_.readAllStandardOutput()).endsWith('\n'); }, StartBoundMs))
        return false;
    busAddress_ = QString::fromUtf8(said.trimmed());
    return true;
}

bool Compositor::WaitForLog(const QString& pattern, QString* captured, int timeoutMs)
{
    const QRegularExpression expression(pattern);
    QRegularExpressionMatch match;
    const bool found = QTest::qWaitFor(
                           [&] {
                               // An exit of the server also ends the wait, so a failed start does
                               // not use up the full timeout; hasMatch() below then tells the two
                               // outcomes apart.
                               return (match = expression.match(Log())).hasMatch() || server_.state() == QProcess::NotRunning;
                           },
                           timeoutMs)
                       && match.hasMatch();
    if (found && captured)
        *captured = match.captured(1);
    return found;
}

QString Compositor::Log() const
{
    QFile log(runtime_.filePath(QStringLiteral("compositor.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QProcessEnvironment Compositor::SessionEnvironment() const
{
    QProcessEnvironment environment = WithoutTheCallersDesktop();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay_);
    if (!xDisplay_.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), xDisplay_);
        environment.insert(QStringLiteral("XAUTHORITY"), xAuthority_);
    }
    // With the variable unset, a D-Bus client may fall back to the socket "bus" in
    // XDG_RUNTIME_DIR, which is where mutter's own bus listens. An address that leads nowhere
    // prevents that.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    return environment;
}

void Compositor::Kill()
{
    // Lets the destructor call this again after a test has already killed the compositor, or when
    // none was started.
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.kill();
    server_.waitForFinished();
}
