#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>

// Keys typed into mutter as if on its keyboard, through its remote desktop on the session bus: on
// Wayland no client may send input to another, and nothing else reaches a headless mutter. The session
// lasts as long as this object's connection.
class RemoteKeys {
public:
    explicit RemoteKeys(const QString& busAddress);
    ~RemoteKeys();
    RemoteKeys(const RemoteKeys&) = delete;
    RemoteKeys& operator=(const RemoteKeys&) = delete;

    // Empty once the session has started, else why not.
    QString Error() const { return error_; }

    // Presses the keys (X keysyms) in order and lets them go in the reverse order, as for Alt+F4.
    bool Chord(const QList<unsigned>& keysyms);
    // Each character of Latin-1 text as its own key.
    bool Type(const QString& text);

private:
    bool Key(unsigned keysym, bool pressed);

    QDBusConnection bus_;
    QString session_;
    QString error_;
};

// X keysyms of the keys the tests use.
namespace Keysym {
constexpr unsigned Tab = 0xff09;
constexpr unsigned Return = 0xff0d;
constexpr unsigned Space = 0x20;
constexpr unsigned ShiftL = 0xffe1;
constexpr unsigned AltL = 0xffe9;
constexpr unsigned F4 = 0xffc1;
} // namespace Keysym
