#pragma once
// The user's account with the web service, without a window: the login and
// what its reply says, the saved login and the log-out, the periodic
// re-check, the service pages, the support message, the remote-assistance
// program and the start of the online library download.
//
// Every request is asynchronous on the UI thread; a login's result is applied
// in one step when its last request has answered, and only when no log-out
// or newer login came in between. A failed login changes nothing.
//
// Messages and questions go through the Notifier and the Prompter.
//
// Thread: UI thread.

#include "online/account/account_replies.h"
#include "online/http/http_transfers.h"
#include "online/web_config.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

struct AccountState {
    bool logged = false;      // a login succeeded in this run
    bool aiAvailable = false; // the account has the AI audio service
    QString accountName;      // "Unregistered USER" until a login names it
    int minutesLeft = 0;
    QString aiEndDate;
    QString code;  // the account code
    QString email; // the login in use
    QString password;
};

// What the library download needs from the account window.
struct WebListDownloadRequest {
    QString baseFolder; // WSYNCROPATH
    QString syncId;
    QString listName; // the account's online file list
    bool autoClose = false;
};

// Runs `fire` once, `ms` from now, on the UI thread.
using AccountOneShot = std::function<void(int ms, std::function<void()> fire)>;

class AccountSession : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Opens a page in the system browser (the window passes
        // QDesktopServices; without it the address is only logged).
        std::function<void(const QUrl &url)> openUrl;
        // The remote-assistance program to start, "" when none is found
        // (default FindRemoteAssistanceProgram()).
        std::function<QString()> findRemoteProgram;
        // Starts a program detached; false when it fails (default RunElevated).
        std::function<bool(const QString &program)> startProgram;
        // Opens the library download; `finished` runs when it has ended.
        std::function<void(const WebListDownloadRequest &request, std::function<void()> finished)>
            startListDownload;
        // The refresh clock (default a QTimer).
        AccountOneShot startOneShot;
        // The support address of the mail page ("" when not configured).
        QString supportAddress;
    };

    AccountSession(const WebConfig &config, Hooks hooks, QObject *parent = nullptr);
    ~AccountSession() override;

    static constexpr int kRefreshMs = 60000;
    static constexpr int kProbeTimeoutMs = 2000;

    const AccountState &state() const { return state_; }
    bool loginRunning() const { return loginBusy_; }

    // Whether the internet can be reached: a connection to the web service's
    // own host and port within two seconds.
    void CheckInternet(std::function<void(bool reachable)> done);

    // Logs in; `done(true)` after the state was updated. Unless silent, a
    // missing connection and a rejected login are shown.
    void AccountLogin(const QString &email, const QString &password, bool silent,
                      std::function<void(bool ok)> done = {});
    // The Login button: a login that, when it succeeds, is saved.
    void LoginAndSave(const QString &email, const QString &password, std::function<void(bool ok)> done = {});
    // At the window's creation: logs in with the saved login, if any.
    void LoginWithSavedLogin(std::function<void(bool ok)> done = {});
    // Deletes the saved login and forgets the account.
    void AccountLogout();

    // The refresh runs only while the account window is shown.
    void setWindowVisible(bool visible) { windowVisible_ = visible; }
    // One tick of the refresh: a silent login with the login in use.
    void RefreshTick();

    // The service pages.
    void OpenAiService();
    void OpenCreateAccount();
    void ForgetPassword(const QString &text);

    // Checks the message; when it passes, sends it and shows the reply.
    // Returns the check (the window marks the bad fields).
    SupportCheck SendSupportMessage(const SupportMessage &message, std::function<void()> sent = {});

    // Starts the remote-assistance program, or says that it is missing.
    void StartRemoteAssistance();

    // The web-playlist button: asks the service for the account's online
    // file list and, after the user agrees, starts the library download.
    void SyncroWeb(bool autoClose, std::function<void()> finished = {});

    // "Welcome : " + name, and the AI service's lines.
    QString welcomeText() const;
    QString aiInfoText() const;

signals:
    // The state changed (a login succeeded or the account logged out).
    void stateChanged();

private:
    void armRefresh();
    bool openPage(const QString &page);

    WebConfig config_;
    Hooks hooks_;
    AccountState state_;
    bool windowVisible_ = false;
    quint64 loginGeneration_ = 0;
    bool loginBusy_ = false;
    TransferHandle loginTransfer_;
    TransferHandle nameTransfer_;
};

// `rustdesk` on the search path, else beside the program; "" when neither.
QString FindRemoteAssistanceProgram();

// The support address: VONLIRA_SUPPORT_MAIL, else the "supportMail" member
// of the data folder's "webservice.json"; "" when neither gives one.
QString SupportMailAddress(const QString &dataFolder);
