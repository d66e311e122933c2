#pragma once

#include <QString>

#include <optional>

struct _IceConn;
struct _IceListenObj;
struct _SmsConn;

// A session manager of the test's own, speaking XSMP as a desktop's does: it listens on a local socket
// only, takes one client, and says to it what a log-off, a checkpoint or a cancelled log-off says.
// Messages are served only inside its own calls; each waits at most the time it is given.
class SessionManager {
public:
    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Empty when it could not listen; else the value for the client's SESSION_MANAGER.
    QString Address() const { return address_; }

    // Until a client has registered and answered the save that follows a new client's registration.
    [[nodiscard]] bool AwaitClient(int timeoutMs);

    // saveType and interactStyle as XSMP's SmSave* and SmInteractStyle*; a request to interact is granted.
    void SaveYourself(int saveType, bool shutdown, int interactStyle, bool fast);
    // The client's answer to the last save: whether it succeeded; empty if none came in time.
    std::optional<bool> AwaitSaveYourselfDone(int timeoutMs);
    // Whether the client asked to cancel the log-off when its interaction ended.
    bool CancelAsked() const { return cancelAsked_; }
    void SaveComplete();
    void ShutdownCancelled();
    void Die();
    // Goes away without a word, as a session manager that crashed or was killed.
    void Vanish();

    // Serves messages for the time given (or until the client has gone); false if the connection broke.
    bool Serve(int timeoutMs);

private:
    struct Callbacks;
    friend struct Callbacks;

    bool ServeUntil(int timeoutMs, bool (SessionManager::*done)() const);
    bool Registered() const { return registered_ && savesDone_ > 0; }
    bool SaveAnswered() const { return lastSave_.has_value(); }
    bool ClientGone() const { return connection_ == nullptr && everConnected_; }
    void Drop();

    int listenCount_ = 0;
    _IceListenObj** listeners_ = nullptr;
    QString address_;
    _IceConn* connection_ = nullptr;
    _SmsConn* client_ = nullptr;
    bool everConnected_ = false;
    bool registered_ = false;
    int savesDone_ = 0;
    std::optional<bool> lastSave_;
    bool cancelAsked_ = false;
};
