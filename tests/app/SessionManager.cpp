/*
 * Plays the manager's side of XSMP on top of SMlib and ICElib for a single client. ServeUntil is
 * where messages are taken in: it accepts the connection, then lets IceProcessMessages run the
 * Callbacks, which note the client's answers in the manager's fields. The Await methods run it
 * until those fields hold what they wait for; the methods that send a message send none without a
 * client. Once the client has gone, everConnected_ keeps another from being accepted.
 */
#include "SessionManager.h"

#include <QElapsedTimer>
#include <QStringList>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

struct SessionManager::Callbacks {
    // The pointer is the "this" given to SmsInitialize, which NewClient passes on to each
    // callback, so the manager must stay at its address.
    static SessionManager& Of(SmPointer data) { return *static_cast<SessionManager*>(data); }

    static Status NewClient(SmsConn client, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks, char**)
    {
        Of(data).client_ = client;
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
                | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
                | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
                | SmsGetPropertiesProcMask;
        callbacks->register_client = {&RegisterClient, data};
        callbacks->interact_request = {&InteractRequest, data};
        callbacks->interact_done = {&InteractDone, data};
        callbacks->save_yourself_request = {&SaveYourselfRequest, data};
        callbacks->save_yourself_phase2_request = {&SaveYourselfPhase2Request, data};
        callbacks->save_yourself_done = {&SaveYourselfDone, data};
        callbacks->close_connection = {&CloseConnection, data};
        callbacks->set_properties = {&SetProperties, data};
        callbacks->delete_properties = {&DeleteProperties, data};
        callbacks->get_properties = {&GetProperties, data};
        return 1;
    }

    static Status RegisterClient(SmsConn client, SmPointer data, char* previousId)
    {
        // Both ids are heap strings that this callback has to free. A client that brings a
        // previous id gets a fresh one and no first save, so Registered holds for it only after
        // another save is answered.
        char* id = SmsGenerateClientID(client);
        const Status registered = SmsRegisterClientReply(client, id);
        std::free(id);
        // A client new to the session is asked at once for the state it would be restarted from.
        if (registered && !previousId)
            SmsSaveYourself(client, SmSaveLocal, False, SmInteractStyleNone, False);
        std::free(previousId);
        Of(data).registered_ = registered != 0;
        return registered;
    }

    static void InteractRequest(SmsConn client, SmPointer, int) { SmsInteract(client); }
    // Only notes the wish; sending ShutdownCancelled is left to the test.
    static void InteractDone(SmsConn, SmPointer data, Bool cancel) { Of(data).cancelAsked_ = cancel != 0; }
    // A save the client asks for is not started; saves come from RegisterClient and SaveYourself.
    static void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
    static void SaveYourselfPhase2Request(SmsConn client, SmPointer) { SmsSaveYourselfPhase2(client); }

    static void SaveYourselfDone(SmsConn, SmPointer data, Bool success)
    {
        ++Of(data).savesDone_;
        Of(data).lastSave_ = success != 0;
    }

    static void CloseConnection(SmsConn, SmPointer data, int count, char** reasons)
    {
        SmFreeReasons(count, reasons);
        Of(data).Drop();
    }

    // The properties belong to the callback, which frees them without keeping any; GetProperties
    // accordingly returns none.
    static void SetProperties(SmsConn, SmPointer, int count, SmProp** properties)
    {
        for (int i = 0; i < count; ++i)
            SmFreeProperty(properties[i]);
        std::free(properties);
    }

    static void DeleteProperties(SmsConn, SmPointer, int count, char** names)
    {
        for (int i = 0; i < count; ++i)
            std::free(names[i]);
        std::free(names);
    }

    static void GetProperties(SmsConn client, SmPointer) { SmsReturnProperties(client, 0, nullptr); }

    // Only clients on this machine's local sockets are let in, with no authentication.
    static Bool LocalOnly(char* host) { return QByteArray(host).startsWith("local/"); }

    // A write to a client that is gone fails; the manager then drops the client and goes on.
    static void IgnoreIoError(IceConn) {}
};

SessionManager::SessionManager()
{
    // Both settings hold for the whole process. Without them a write to a client that has gone
    // could end the test program, by the signal or by ICElib's default handler, which exits.
    std::signal(SIGPIPE, SIG_IGN);
    IceSetIOErrorHandler(&Callbacks::IgnoreIoError);
    char error[256] = {};
    if (!SmsInitialize("zenthoral-tests", "1", &Callbacks::NewClient, this, &Callbacks::LocalOnly, sizeof error, error)
        || !IceListenForConnections(&listenCount_, &listeners_, sizeof error, error))
        return;
    QStringList local;
    for (int i = 0; i < listenCount_; ++i) {
        IceSetHostBasedAuthProc(listeners_[i], &Callbacks::LocalOnly);
        char* id = IceGetListenConnectionString(listeners_[i]);
        // Other transports may be listening too; they are left out of the address, and LocalOnly
        // turns their clients away.
        if (QByteArray(id).startsWith("local/"))
            local << QString::fromLocal8Bit(id);
        std::free(id);
    }
    address_ = local.join(QLatin1Char(','));
}

SessionManager::~SessionManager()
{
    Drop();
    if (listeners_)
        IceFreeListenObjs(listenCount_, listeners_);
}

void SessionManager::Drop()
{
    // The SMlib client rests on the ICE connection and so goes first. Each pointer is null before
    // its call runs, so Drop can be repeated. Without shutdown negotiation the close does not
    // depend on the peer's consent.
    if (client_)
        SmsCleanUp(std::exchange(client_, nullptr));
    if (connection_) {
        IceSetShutdownNegotiation(connection_, False);
        IceCloseConnection(std::exchange(connection_, nullptr));
    }
}

bool SessionManager::AwaitClient(int timeoutMs)
{
    return ServeUntil(timeoutMs, &SessionManager::Registered);
}

void SessionManager::SaveYourself(int saveType, bool shutdown, int interactStyle, bool fast)
{
    // Old answers are cleared before sending, or AwaitSaveYourselfDone would return at once with
    // the previous save's result.
    lastSave_.reset();
    cancelAsked_ = false;
    if (client_)
        SmsSaveYourself(client_, saveType, shutdown, interactStyle, fast);
}

std::optional<bool> SessionManager::AwaitSaveYourselfDone(int timeoutMs)
{
    ServeUntil(timeoutMs, &SessionManager::SaveAnswered);
    return lastSave_;
}

void SessionManager::SaveComplete()
{
    if (client_)
        SmsSaveComplete(client_);
}

void SessionManager::ShutdownCancelled()
{
    if (client_)
        SmsShutdownCancelled(client_);
}

void SessionManager::Die()
{
    if (client_)
        SmsDie(client_);
    if (connection_)
        IceFlush(connection_);
}

void SessionManager::Vanish()
{
    // shutdown acts on the socket itself, so the client sees the end even if another process holds
    // a copy of the descriptor.
    if (connection_)
        ::shutdown(IceConnectionNumber(connection_), SHUT_RDWR);
    for (int i = 0; i < listenCount_; ++i)
        ::shutdown(IceGetListenConnectionNumber(listeners_[i]), SHUT_RDWR);
    Drop();
}

bool SessionManager::Serve(int timeoutMs)
{
    return ServeUntil(timeoutMs, nullptr) && !ClientGone();
}

bool SessionManager::ServeUntil(int timeoutMs, bool (SessionManager::*done)() const)
{
    QElapsedTimer clock;
    clock.start();
    while (!(done && (this->*done)()) && !ClientGone()) {
        // The limit covers the whole call: with 5000 ms given and 1200 gone, poll gets 3800. A
        // timeout or an interrupted poll comes back here and is measured again.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        std::vector<pollfd> watched;
        if (connection_)
            watched.push_back({IceConnectionNumber(connection_), POLLIN, 0});
        else
            for (int i = 0; i < listenCount_; ++i)
                watched.push_back({IceGetListenConnectionNumber(listeners_[i]), POLLIN, 0});
        if (::poll(watched.data(), watched.size(), int(left)) <= 0)
            continue;
        if (!connection_) {
            // watched was filled from the listeners in the same order, so index i fits both. A
            // failed accept leaves everConnected_ false, and listening goes on.
            for (int i = 0; i < listenCount_ && !connection_; ++i)
                if (watched[i].revents & POLLIN) {
                    IceAcceptStatus status;
                    connection_ = IceAcceptConnection(listeners_[i], &status);
                    everConnected_ = connection_ != nullptr;
                }
            continue;
        }
        if (IceProcessMessages(connection_, nullptr, nullptr) != IceProcessMessagesSuccess) {
            Drop();
            everConnected_ = true;
        }
    }
    // Asked again, since the loop also ends on a timeout or a lost client.
    return !done || (this->*done)();
}
