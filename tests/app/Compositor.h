#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A Wayland compositor of the test's own, headless, in a runtime folder of its own (mode 0700, as a
// session's is), and an environment for the program that points at it and holds nothing of the caller's
// desktop. Weston alone, or GNOME's mutter in a session bus of its own with its XWayland beside it, as on
// a GNOME session.
class Compositor {
public:
    enum class Kind { Weston, Mutter };

    explicit Compositor(Kind kind);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Empty when the compositor and the toolkit's Wayland platform are installed, else what is missing.
    static QString Missing(Kind kind);

    // Empty when the compositor did not come up, with what it wrote in Log().
    QString WaylandDisplay() const { return waylandDisplay_; }
    // Mutter's XWayland display and its authority file; empty for weston.
    QString XDisplay() const { return xDisplay_; }
    QString XAuthority() const { return xAuthority_; }
    // The session bus mutter serves its remote desktop on; empty for weston.
    QString BusAddress() const { return busAddress_; }
    QString Log() const;

    // WAYLAND_DISPLAY and the runtime folder, and with mutter DISPLAY and XAUTHORITY as well; no platform
    // is chosen for the program, and it gets no bus.
    QProcessEnvironment SessionEnvironment() const;

    void Kill(); // goes away at once, as a crashed compositor does

private:
    bool StartBus();
    bool WaitForLog(const QString& pattern, QString* captured, int timeoutMs);

    QTemporaryDir runtime_;
    QProcess bus_;
    QProcess server_;
    QString waylandDisplay_;
    QString xDisplay_;
    QString xAuthority_;
    QString busAddress_;
};
