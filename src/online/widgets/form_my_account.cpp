/*
 * Builds the account window, passes its clicks to the session and shows the state the session
 * reports. A state change, a login result or the saved login ends in one refresh that reads the
 * session, so the widgets hold no login state of their own. Asynchronous callbacks carry a guarded
 * pointer to the window and do nothing to it once it is gone. An automatic download runs through
 * flags: a request sets one, the show event consumes it and starts the download, and the end of
 * the download closes the window. The program's single window lives in a static holder and is
 * created on first use.
 */
#include "online/widgets/form_my_account.h"

#include "common/hook_check.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"
#include "shell/mainwindow/window_commands.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// The widgets are created without texts. LoadLanguages fills the fixed ones and ShowAccountState
// those that depend on the login, so both must run after the last widget exists and before the
// window is shown.
TFormMyAccount::TFormMyAccount(const WebConfig &config, AccountSession::Hooks hooks, QWidget *parent)
    : QDialog(parent)
{
    // Set before the hooks are moved into the session. FormMyAccount leaves this hook empty, so
    // the program's window opens pages with the system's handler.
    if (!hooks.openUrl)
        hooks.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    session_ = new AccountSession(config, std::move(hooks), this);
    setObjectName(QStringLiteral("FormMyAccount"));
    setMinimumWidth(620);

    auto *root = new QVBoxLayout(this);

    // Title line and LOG OUT.
    auto *top = new QHBoxLayout;
    labelWelcome_ = boldLabel(QString(), this);
    // Starts from the label's already bold font, so only the size changes: 10 points become 13.
    QFont big = labelWelcome_->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    labelWelcome_->setFont(big);
    buttonLogout_ = new QPushButton(this);
    top->addWidget(labelWelcome_, 1);
    top->addWidget(buttonLogout_);
    root->addLayout(top);

    // The login panel.
    panelLogin_ = new QFrame(this);
    panelLogin_->setFrameShape(QFrame::StyledPanel);
    auto *login = new QGridLayout(panelLogin_);
    editEmail_ = new QLineEdit(panelLogin_);
    editEmail_->setMaxLength(kMaxEdit);
    editPassword_ = new QLineEdit(panelLogin_);
    editPassword_->setMaxLength(kMaxEdit);
    editPassword_->setEchoMode(QLineEdit::Password);
    buttonLogin_ = new QPushButton(panelLogin_);
    linkCreate_ = new QLabel(panelLogin_);
    linkCreate_->setTextFormat(Qt::RichText);
    login->addWidget(editEmail_, 0, 0);
    login->addWidget(editPassword_, 0, 1);
    login->addWidget(buttonLogin_, 0, 2);
    login->addWidget(linkCreate_, 1, 0, 1, 3);
    root->addWidget(panelLogin_);

    labelServices_ = boldLabel(QString(), this);
    root->addWidget(labelServices_);
    // Titles and infos are empty here because LoadLanguages and ShowAccountState set them later.
    ai_ = addService(this, QString(), QString());
    // A second name for the same label, not another widget; a text set through ai_.info also shows
    // through aiInfoLabel().
    labelAiInfo_ = ai_.info;
    support_ = addService(this, QString(), QString());
    create_ = addService(this, QString(), QString());
    webLists_ = addService(this, QString(), QString());
    remote_ = addService(this, QString(), QString());
    for (const Service *s : {&ai_, &support_, &create_, &webLists_, &remote_})
        root->addWidget(s->panel);

    buildContactPanel();
    root->addWidget(panelContact_);

    // Hidden panels leave their room at the bottom, not between the others.
    root->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    buttonClose_ = new QPushButton(this);
    bottom->addWidget(buttonClose_);
    root->addLayout(bottom);

    connect(buttonLogin_, &QPushButton::clicked, this, &TFormMyAccount::ButtonLoginClick);
    connect(editEmail_, &QLineEdit::returnPressed, this, &TFormMyAccount::ButtonLoginClick);
    connect(editPassword_, &QLineEdit::returnPressed, this, &TFormMyAccount::ButtonLoginClick);
    connect(buttonLogout_, &QPushButton::clicked, this, &TFormMyAccount::ButtonLogoutClick);
    connect(linkCreate_, &QLabel::linkActivated, this, &TFormMyAccount::ButtonCreateAccountClick);
    connect(ai_.go, &QPushButton::clicked, this, &TFormMyAccount::ButtonOpenAiClick);
    connect(support_.go, &QPushButton::clicked, this, &TFormMyAccount::ButtonOpenSupportClick);
    connect(create_.go, &QPushButton::clicked, this, &TFormMyAccount::ButtonCreateAccountClick);
    connect(webLists_.go, &QPushButton::clicked, this, &TFormMyAccount::ButtonSyncroWebClick);
    connect(remote_.go, &QPushButton::clicked, this, &TFormMyAccount::ButtonRemoteAssClick);
    connect(buttonClose_, &QPushButton::clicked, this, &QDialog::close);
    // Connected before the saved login starts below, so the state changes it causes refresh the
    // window.
    connect(session_, &AccountSession::stateChanged, this, &TFormMyAccount::ShowAccountState);

    LoadLanguages();
    ShowAccountState();
    // The saved login, if any, logs in at once.
    QPointer<TFormMyAccount> self(this);
    session_->LoginWithSavedLogin([self](bool ok) {
        if (self && ok)
            self->ShowAccountState();
    });
}

TFormMyAccount::~TFormMyAccount() = default;

// Returns plain pointers: the panel owns the two labels and the button as their Qt parent, and the
// given parent owns the panel. The returned struct may be copied freely, but it must not be used
// after the panel is deleted.
TFormMyAccount::Service TFormMyAccount::addService(QWidget *parent, const QString &title, const QString &info)
{
    Service s;
    s.panel = new QFrame(parent);
    s.panel->setFrameShape(QFrame::StyledPanel);
    auto *l = new QGridLayout(s.panel);
    s.title = boldLabel(title, s.panel);
    s.info = new QLabel(info, s.panel);
    s.info->setWordWrap(true);
    s.go = new QPushButton(s.panel);
    l->addWidget(s.title, 0, 0);
    l->addWidget(s.info, 1, 0);
    // The button spans both text rows in column 1, while column 0 takes the spare width and leaves
    // the wrapped info text the most room.
    l->addWidget(s.go, 0, 1, 2, 1, Qt::AlignVCenter);
    l->setColumnStretch(0, 1);
    return s;
}

// The panel starts hidden. ButtonOpenSupportClick shows it; the X link, a sent message and closing
// the window hide it again, and hiding keeps what was typed.
void TFormMyAccount::buildContactPanel()
{
    panelContact_ = new QFrame(this);
    panelContact_->setFrameShape(QFrame::StyledPanel);
    auto *g = new QGridLayout(panelContact_);
    labelName_ = new QLabel(panelContact_);
    labelMail_ = new QLabel(panelContact_);
    labelWhatsapp_ = new QLabel(panelContact_);
    labelMessage_ = new QLabel(panelContact_);
    editName_ = new QLineEdit(panelContact_);
    editMail_ = new QLineEdit(panelContact_);
    editWhatsapp_ = new QLineEdit(panelContact_);
    for (QLineEdit *e : {editName_, editMail_, editWhatsapp_})
        e->setMaxLength(kMaxEdit);
    memoMessage_ = new QPlainTextEdit(panelContact_);
    memoMessage_->setMinimumHeight(90);
    buttonSend_ = new QPushButton(panelContact_);
    // The link target is a dummy: QLabel opens no page by itself unless told to, it only emits
    // linkActivated, which hides the panel.
    auto *closeLabel = new QLabel(QStringLiteral("<a href=\"x\">X</a>"), panelContact_);
    g->addWidget(labelName_, 0, 0);
    g->addWidget(editName_, 0, 1);
    g->addWidget(closeLabel, 0, 2, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(labelMail_, 1, 0);
    g->addWidget(editMail_, 1, 1);
    g->addWidget(labelWhatsapp_, 2, 0);
    g->addWidget(editWhatsapp_, 2, 1);
    g->addWidget(labelMessage_, 3, 0, Qt::AlignTop);
    g->addWidget(memoMessage_, 3, 1);
    g->addWidget(buttonSend_, 4, 1, Qt::AlignRight);
    panelContact_->hide();
    connect(closeLabel, &QLabel::linkActivated, panelContact_, &QWidget::hide);
    connect(buttonSend_, &QPushButton::clicked, this, &TFormMyAccount::ButtonSendMessageClick);
    // Typing in a field marked as wrong clears the mark.
    connect(editName_, &QLineEdit::textEdited, this, [this] { markField(labelName_, false); });
    // textEdited comes only from the user's typing, so text set by the program, such as the
    // account name in ButtonOpenSupportClick, does not clear a mark.
    connect(editMail_, &QLineEdit::textEdited, this, [this] { markField(labelMail_, false); });
    connect(memoMessage_, &QPlainTextEdit::textChanged, this, [this] {
        markField(labelMessage_, false);
        // The mail page takes at most this many characters.
        const QString text = memoMessage_->toPlainText();
        // Cutting the text emits textChanged again and re-enters this lambda. Pasting 2050
        // characters leaves 2048, and the nested pass ends the recursion because 2048 is not above
        // the limit.
        if (text.size() > kMaxMessage) {
            memoMessage_->setPlainText(text.left(kMaxMessage));
            // setPlainText puts the cursor at the start; without this the user would go on typing
            // in front of the message.
            memoMessage_->moveCursor(QTextCursor::End);
        }
    });
}

// Colours the label beside the field, not the field itself. An empty style sheet gives the label
// back its normal look.
void TFormMyAccount::markField(QLabel *label, bool bad)
{
    label->setStyleSheet(bad ? QStringLiteral("color: #FF0000;") : QString());
}

// Only sets texts and creates nothing, so it can be called again to show another language. The
// welcome line and the AI info are missing here because ShowAccountState takes them from the
// session.
void TFormMyAccount::LoadLanguages()
{
    setWindowTitle(LngText("LngAccountCaption", "Tarv account"));
    buttonLogout_->setText(LngText("LngAccountLogOut", "LOG OUT"));
    editEmail_->setPlaceholderText(LngText("LngTypeEMail", "{type your e-mail}"));
    editPassword_->setPlaceholderText(LngText("LngAccountPassword", "Password"));
    buttonLogin_->setText(LngText("LngAccountLogin", "Login"));
    // The label shows rich text, so the translation is escaped; otherwise a "<" or "&" in it would
    // be read as markup. The target "create" is never opened as an address, as the click goes to
    // ButtonCreateAccountClick.
    linkCreate_->setText(QStringLiteral("<a href=\"create\">") +
                         LngText("LngCreateTarvAccount", "Create Tarv account").toHtmlEscaped() +
                         QStringLiteral("</a>"));
    labelServices_->setText(LngText("LngActiveTarvServices", "Active Tarv services:"));
    ai_.title->setText(LngText("LngAccountAiTitle", "Vonlira AI audio processor"));
    support_.title->setText(LngText("LngTechnicalSupport", "Technical support"));
    support_.info->setText(
        LngText("LngSendSupportRequestBug",
                "Send a support request, a bug report, and any other request for information "
                "about how the app works"));
    create_.title->setText(LngText("LngCreateTarvAccount", "Create Tarv account"));
    create_.info->setText(LngText("LngCreateTarvAccountStay",
                                  "Create a Tarv account to stay updated on our software, "
                                  "receive news, bonuses and add-ons"));
    webLists_.title->setText(LngText("LngAccountWebListsTitle", "Web playlists"));
    webLists_.info->setText(LngText("LngAccountWebListsInfo",
                                    "Download the song library and the song lists of your online area"));
    remote_.title->setText(LngText("LngRemoteConnection", "Remote connection"));
    remote_.info->setText(
        LngText("LngRemoteSupportMustBooked", "Remote support must be booked by email or via whatsapp on "));
    for (const Service *s : {&ai_, &support_, &create_, &webLists_, &remote_})
        s->go->setText(LngText("LngGoService", "Go to the service"));
    labelName_->setText(LngText("LngName", "Name"));
    labelMail_->setText(LngText("LngAccountMail", "E-mail"));
    labelWhatsapp_->setText(LngText("LngWhatsappNumber", "Whatsapp number") + QStringLiteral("*"));
    labelMessage_->setText(LngText("LngMessage", " Your message"));
    buttonSend_->setText(QStringLiteral(">>> ") + LngText("LngSendMessage", "SEND MESSAGE"));
    buttonClose_->setText(LngText("LngAccountClose", "Close"));
}

// Derives the widgets from the session's current state alone, so calling it twice for one change,
// by signal and by callback, does no harm.
void TFormMyAccount::ShowAccountState()
{
    const AccountState &s = session_->state();
    labelWelcome_->setText(session_->welcomeText());
    // Only the title and the info are greyed out. The button stays clickable and leaves it to the
    // session what the click does.
    ai_.title->setEnabled(s.aiAvailable);
    ai_.info->setEnabled(s.aiAvailable);
    ai_.info->setText(session_->aiInfoText());
    webLists_.title->setEnabled(s.logged);
    webLists_.info->setEnabled(s.logged);
    // The offer to create an account, the login panel and LOG OUT exclude each other by the same
    // flag, so a login swaps them in one refresh.
    create_.panel->setVisible(!s.logged);
    panelLogin_->setVisible(!s.logged);
    buttonLogout_->setVisible(s.logged);
    // Fills in the known address only while the field is empty, so a refresh during typing does
    // not overwrite the user's input.
    if (!s.logged && editEmail_->text().isEmpty())
        editEmail_->setText(s.email);
}

void TFormMyAccount::ButtonLoginClick()
{
    // The disabled button alone is not enough: Return in the e-mail or password field also leads
    // here while a login is running.
    if (session_->loginRunning())
        return;
    buttonLogin_->setEnabled(false);
    QPointer<TFormMyAccount> self(this);
    // Blanks around the e-mail are dropped, but the password goes out exactly as typed, since
    // blanks may belong to it. The result flag is ignored because the refresh reads the outcome
    // from the session.
    session_->LoginAndSave(editEmail_->text().trimmed(), editPassword_->text(), [self](bool) {
        if (!self)
            return;
        self->buttonLogin_->setEnabled(true);
        self->ShowAccountState();
    });
}

void TFormMyAccount::ButtonLogoutClick()
{
    Prompter *p = CurrentPrompter();
    // Without a prompter the question cannot be asked, and the user stays logged in.
    if (!p)
        return;
    QPointer<TFormMyAccount> self(this);
    p->askYesNo(LngText("LngLogOutAccount", "Log out this account?"), [self](bool yes) {
        // The answer may come after the window has been destroyed, so the pointer is checked along
        // with the yes.
        if (!yes || !self)
            return;
        self->session_->AccountLogout();
        // The login panel can come back after the logout; clearing the field keeps the old
        // password from waiting there for the next user.
        self->editPassword_->clear();
    });
}

void TFormMyAccount::ButtonOpenAiClick()
{
    session_->OpenAiService();
}

void TFormMyAccount::ButtonCreateAccountClick()
{
    session_->OpenCreateAccount();
}

void TFormMyAccount::ButtonOpenSupportClick()
{
    panelContact_->show();
    // For a logged-in user the account name replaces whatever the name field holds; otherwise the
    // field keeps its text from last time.
    if (session_->state().logged)
        editName_->setText(session_->state().accountName);
}

void TFormMyAccount::ButtonSendMessageClick()
{
    const SupportMessage m{editName_->text(), editMail_->text(), editWhatsapp_->text(),
                           memoMessage_->toPlainText()};
    QPointer<TFormMyAccount> self(this);
    // There are two results: the check comes back at once and marks the fields, while the callback
    // hides the panel later or not at all.
    const SupportCheck check = session_->SendSupportMessage(m, [self] {
        if (self)
            self->panelContact_->hide();
    });
    // Good fields are passed too, so a field corrected since the last attempt loses its red mark.
    markField(labelName_, check.nameBad);
    markField(labelMail_, check.mailBad);
    markField(labelMessage_, check.messageBad);
}

void TFormMyAccount::ButtonRemoteAssClick()
{
    session_->StartRemoteAssistance();
}

void TFormMyAccount::ButtonSyncroWebClick()
{
    QPointer<TFormMyAccount> self(this);
    // A click by the user passes false and leaves the window open at the end; the automatic start
    // has set autoClose_ to true before it calls this.
    session_->SyncroWeb(autoClose_, [self] {
        if (!self)
            return;
        // Taken out of the member before anything else runs, so the callback runs once, and a new
        // request made from inside it can store its own callback without losing it. The explicit
        // null is needed because a moved-from std::function has no defined content.
        std::function<void()> done = std::move(self->autoDone_);
        self->autoDone_ = nullptr;
        if (self->autoClose_) {
            // Reset before closing, so a later download started by hand does not close the window.
            self->autoClose_ = false;
            self->close();
        }
        if (done)
            done();
    });
}

void TFormMyAccount::startDownloadOnShow(std::function<void()> done)
{
    autoStartSync_ = true;
    autoDone_ = std::move(done);
    // show() on a visible window sends no show event, and the show event is what starts the
    // download. Hiding first forces a new one.
    if (isVisible()) {
        hide();
    }
    show();
    raise();
    activateWindow();
}

void TFormMyAccount::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    session_->setWindowVisible(true);
    // Each showing starts as an ordinary one; only the queued call below turns automatic closing
    // on.
    autoClose_ = false;
    if (autoStartSync_) {
        // Used up at once, so the next ordinary showing does not start another download.
        autoStartSync_ = false;
        // After the window is up: the download closes it when it ends.
        QPointer<TFormMyAccount> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            // Must come before the click handler, which hands the flag to the session.
            self->autoClose_ = true;
            self->ButtonSyncroWebClick();
        });
    }
}

void TFormMyAccount::hideEvent(QHideEvent *event)
{
    session_->setWindowVisible(false);
    QDialog::hideEvent(event);
}

void TFormMyAccount::closeEvent(QCloseEvent *event)
{
    // The next opening starts without the contact form, because the program's window is kept after
    // closing and would still show it.
    panelContact_->hide();
    QDialog::closeEvent(event);
}

// ---- the program's single window ----------------------------------------

namespace {

// The state behind the single window. The wiring outlives the window, so a new window can be built
// from it after the old one was freed.
struct AccountWindowHolder {
    AccountWindowWiring wiring;
    bool installed = false;
    // Guarded because an owner window deletes its children: the pointer then turns null and
    // FormMyAccount builds a new window.
    QPointer<TFormMyAccount> window;
};

AccountWindowHolder &holder()
{
    static AccountWindowHolder h;
    return h;
}

} // namespace

TFormMyAccount *FormMyAccount()
{
    AccountWindowHolder &h = holder();
    if (!h.installed)
        return nullptr;
    if (!h.window) {
        AccountSession::Hooks hooks;
        hooks.startListDownload = h.wiring.startListDownload;
        hooks.supportAddress = SupportMailAddress(DataFolder);
        QWidget *owner = h.wiring.ownerWindow ? h.wiring.ownerWindow() : nullptr;
        // The settings are loaded once per window, so a change reaches the account window only
        // after it has been freed and created again.
        h.window = new TFormMyAccount(WebConfig::load(DataFolder), std::move(hooks), owner);
        h.window->setWindowFlag(Qt::Window);
    }
    return h.window;
}

// Replaces the wiring but not an existing window, which keeps the hooks it was built with. No
// window is created here; that waits for the command or the first call of FormMyAccount.
void InstallAccountWindow(AccountWindowWiring wiring)
{
    AccountWindowHolder &h = holder();
    h.wiring = std::move(wiring);
    h.installed = true;
    GlobalWindowCommands().showAccountWindow = [] {
        if (TFormMyAccount *w = FormMyAccount()) {
            w->show();
            w->raise();
            w->activateWindow();
        }
    };
}

// Deleting null does nothing, so this may be called without a window or twice. The wiring stays
// installed, and a later FormMyAccount creates a fresh window.
void FreeAccountWindow()
{
    delete holder().window.data();
    holder().window = nullptr;
}

QStringList AccountWindowWiring::missingHooks() const
{
    // Stops the build when the struct's hook count no longer matches the 2, a reminder to extend
    // the list below as well.
    static_assert(HoldsHooks<AccountWindowWiring>(2), "every entry is in the list below");
    return MissingHooks({VONLIRA_HOOK(startListDownload), VONLIRA_HOOK(ownerWindow)});
}
