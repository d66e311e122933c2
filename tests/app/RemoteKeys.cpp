/*
 * Sends key presses to mutter as D-Bus calls. The constructor goes through connection, service,
 * session and start in turn, and stops at the first failure with the reason in error_. Chord and
 * Type both come down to Key, which also records its failures in error_; nothing clears it, so
 * after one failure no further key is pressed.
 */
#include "RemoteKeys.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QTest>
#include <QUuid>

#include <algorithm>

namespace {

const QString Service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString SessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

} // namespace

// The random name gives this object a connection of its own, since connectToBus hands back the
// existing connection for a name already in use.
RemoteKeys::RemoteKeys(const QString& busAddress)
    : bus_(QDBusConnection::connectToBus(busAddress, QUuid::createUuid().toString()))
{
    if (!bus_.isConnected()) {
        error_ = QStringLiteral("no connection to mutter's bus: ") + bus_.lastError().message();
        return;
    }
    // mutter takes its name on the bus a while after its display is up.
    if (!QTest::qWaitFor([this] { return bus_.interface()->isServiceRegistered(Service).value(); }, 60'000)) {
        error_ = QStringLiteral("mutter never offered its remote desktop on the bus");
        return;
    }
    const QDBusReply<QDBusObjectPath> created = bus_.call(QDBusMessage::createMethodCall(
        Service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), Service, QStringLiteral("CreateSession")));
    if (!created.isValid()) {
        error_ = QStringLiteral("no remote desktop session: ") + created.error().message();
        return;
    }
    session_ = created.value().path();
    const QDBusMessage started = bus_.call(
        QDBusMessage::createMethodCall(Service, session_, SessionInterface, QStringLiteral("Start")));
    if (started.type() == QDBusMessage::ErrorMessage) {
        error_ = QStringLiteral("the remote desktop session did not start: ") + started.errorMessage();
        return;
    }
    // mutter adds the session's keyboard to its seat at the first key, which is lost meanwhile; a key
    // that changes nothing brings it.
    Chord({Keysym::ShiftL});
}

RemoteKeys::~RemoteKeys()
{
    // Without a session path there is nothing to stop; the connection is given up in either case.
    if (!session_.isEmpty() && bus_.isConnected())
        bus_.call(QDBusMessage::createMethodCall(Service, session_, SessionInterface, QStringLiteral("Stop")));
    QDBusConnection::disconnectFromBus(bus_.name());
}

bool RemoteKeys::Key(unsigned keysym, bool pressed)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, session_, SessionInterface,
                                                       QStringLiteral("NotifyKeyboardKeysym"));
    call << keysym << pressed;
    const QDBusMessage reply = bus_.call(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        error_ = reply.errorMessage();
    return reply.type() != QDBusMessage::ErrorMessage;
}

bool RemoteKeys::Chord(const QList<unsigned>& keysyms)
{
    bool sent = error_.isEmpty();
    for (unsigned keysym : keysyms)
        sent = sent && Key(keysym, true);
    // Key stands before && so that the releases go out even after a failure, and a key already
    // pressed is still let go. Alt+F4 gives Alt down, F4 down, F4 up, Alt up.
    for (auto key = keysyms.rbegin(); key != keysyms.rend(); ++key)
        sent = Key(*key, false) && sent;
    return sent;
}

bool RemoteKeys::Type(const QString& text)
{
    // The keysym of a printable Latin-1 character equals its code, so 'A' goes out as 0x41. The
    // first failure ends the typing.
    return std::all_of(text.begin(), text.end(), [this](QChar c) { return Chord({c.unicode()}); });
}
