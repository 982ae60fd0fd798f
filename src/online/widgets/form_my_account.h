#pragma once
// TFormMyAccount: the window of the user's account with the web service. It
// shows the login or the account's name and services, opens the service
// pages, sends support messages, starts the remote-assistance program and
// the online library download. The logic is AccountSession's; this window
// wires its widgets to it.
//
// Thread: UI thread.

#include "online/account/account_session.h"

#include <QDialog>
#include <QStringList>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFormMyAccount : public QDialog {
    Q_OBJECT
public:
    TFormMyAccount(const WebConfig &config, AccountSession::Hooks hooks, QWidget *parent = nullptr);
    ~TFormMyAccount() override;

    AccountSession &session() { return *session_; }

    // Shows the window and starts the web-playlist download as soon as it is
    // up; the window closes when that download ends. `done` runs then.
    void startDownloadOnShow(std::function<void()> done);

    void ButtonLoginClick();
    void ButtonLogoutClick();
    void ButtonOpenAiClick();
    void ButtonCreateAccountClick();
    void ButtonOpenSupportClick();
    void ButtonSendMessageClick();
    void ButtonRemoteAssClick();
    void ButtonSyncroWebClick();
    void ShowAccountState();
    void LoadLanguages();

    // The widgets tests look at.
    QLabel *welcomeLabel() const { return labelWelcome_; }
    QPushButton *logoutButton() const { return buttonLogout_; }
    QFrame *loginPanel() const { return panelLogin_; }
    QFrame *contactPanel() const { return panelContact_; }
    QLineEdit *emailEdit() const { return editEmail_; }
    QLineEdit *passwordEdit() const { return editPassword_; }
    QLabel *aiInfoLabel() const { return labelAiInfo_; }

    static constexpr int kMaxEdit = 64;
    static constexpr int kMaxMessage = 2048;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Service {
        QFrame *panel = nullptr;
        QLabel *title = nullptr;
        QLabel *info = nullptr;
        QPushButton *go = nullptr;
    };
    Service addService(QWidget *parent, const QString &title, const QString &info);
    void buildContactPanel();
    void markField(QLabel *label, bool bad);

    AccountSession *session_ = nullptr;
    bool autoStartSync_ = false;
    bool autoClose_ = false;
    std::function<void()> autoDone_;

    QLabel *labelWelcome_ = nullptr;
    QPushButton *buttonLogout_ = nullptr;
    QFrame *panelLogin_ = nullptr;
    QLineEdit *editEmail_ = nullptr;
    QLineEdit *editPassword_ = nullptr;
    QPushButton *buttonLogin_ = nullptr;
    QLabel *linkCreate_ = nullptr;
    QLabel *labelServices_ = nullptr;
    Service ai_;
    Service support_;
    Service create_;
    Service webLists_;
    Service remote_;
    QLabel *labelAiInfo_ = nullptr;
    QFrame *panelContact_ = nullptr;
    QLabel *labelName_ = nullptr;
    QLabel *labelMail_ = nullptr;
    QLabel *labelWhatsapp_ = nullptr;
    QLabel *labelMessage_ = nullptr;
    QLineEdit *editName_ = nullptr;
    QLineEdit *editMail_ = nullptr;
    QLineEdit *editWhatsapp_ = nullptr;
    QPlainTextEdit *memoMessage_ = nullptr;
    QPushButton *buttonSend_ = nullptr;
    QPushButton *buttonClose_ = nullptr;
};

// The program's collaborators of the account window.
struct AccountWindowWiring {
    // Opens the library download for the account window; `finished` runs
    // when it has ended.
    std::function<void(const WebListDownloadRequest &request, std::function<void()> finished)>
        startListDownload;
    // The window the account window is shown over (may give null).
    std::function<QWidget *()> ownerWindow;

    // The names of the empty entries.
    QStringList missingHooks() const;
};

// Installs the account window (created on first use, then kept) behind
// GlobalWindowCommands().showAccountWindow.
void InstallAccountWindow(AccountWindowWiring wiring);
// The window, created when needed; null before InstallAccountWindow.
TFormMyAccount *FormMyAccount();
// Frees the window (tests, and the end of the run).
void FreeAccountWindow();
