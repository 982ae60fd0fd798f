/*
 * Runs the account's online work: login, periodic refresh, log-out, service pages, support mail,
 * remote assistance and the web file list. A login is a chain of callbacks, from a reachability
 * probe to the login request to the request for the account's name, and the shared state is filled
 * only at its end. Each login or log-out raises a generation number, and a callback holding an
 * older number stops without touching anything. Browser, timer, program start and list download go
 * through hooks, so the owner can replace them.
 */
#include "online/account/account_session.h"

#include "common/helpers.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/texts.h"
#include "online/account/saved_login.h"
#include "online/http/http_backend.h"
#include "online/http/http_backend_module.h"
#include "online/sync/web_sync_text.h"
#include "online/web_service.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace {

constexpr char kRemoteProgram[] = "rustdesk";
// The edition tag the service pages receive as "from=" (none here).
const QString kEditionTag;

QString unregisteredName()
{
    return LngText("LngAccountUnregistered", "Unregistered USER");
}

QString noFilesText()
{
    return LngText("LngAccountNoWebFiles", "No files found or internet connection failed");
}

} // namespace

// The search path comes first, then a copy beside the executable. That copy must be a regular file
// with execute permission, so a folder of the same name is passed over. An empty result means
// there is none.
QString FindRemoteAssistanceProgram()
{
    const QString onPath = QStandardPaths::findExecutable(QLatin1String(kRemoteProgram));
    if (!onPath.isEmpty())
        return onPath;
    const QString beside = PathBesideExe(QLatin1String(kRemoteProgram));
    const QFileInfo info(beside);
    return info.isFile() && info.isExecutable() ? beside : QString();
}

// The environment variable wins over the configuration file in the data folder; one holding only
// blanks counts as unset. An empty result makes SendSupportMessage refuse to send when it is used
// as the hook's address.
QString SupportMailAddress(const QString &dataFolder)
{
    const QString fromEnv = qEnvironmentVariable("VONLIRA_SUPPORT_MAIL").trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (dataFolder.isEmpty())
        return QString();
    QFile f(dataFolder + QLatin1Char('/') + QLatin1String(WebConfig::kFileName));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // At most 64 KiB are read. A file cut short there, broken JSON or a missing key all end in an
    // empty address, because Qt returns empty values along this chain.
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(64 * 1024));
    return doc.object().value(QLatin1String("supportMail")).toString().trimmed();
}

// Fills the hooks left empty, so the methods can call these four without testing them. The
// download hook and the support address get no default and are tested where they are used. The
// refresh timer must be armed last, since it already needs startOneShot.
AccountSession::AccountSession(const WebConfig &config, Hooks hooks, QObject *parent)
    : QObject(parent), config_(config), hooks_(std::move(hooks))
{
    state_.accountName = unregisteredName();
    if (!hooks_.openUrl)
        hooks_.openUrl = [](const QUrl &url) {
            LogText(QStringLiteral("No browser to open"), RedactedUrl(url));
        };
    if (!hooks_.findRemoteProgram)
        hooks_.findRemoteProgram = [] { return FindRemoteAssistanceProgram(); };
    if (!hooks_.startProgram) {
        hooks_.startProgram = [](const QString &program) {
            return RunElevated(program, QString(), QFileInfo(program).absolutePath(), 0);
        };
    }
    if (!hooks_.startOneShot) {
        hooks_.startOneShot = [this](int ms, std::function<void()> fire) {
            // With this session as its context, the timer is dropped when the session is
            // destroyed.
            QTimer::singleShot(ms, this, std::move(fire));
        };
    }
    armRefresh();
}

// Only the two login transfers are kept as members and can be cancelled here. Callbacks of other
// requests that need the session hold a guarded pointer to it.
AccountSession::~AccountSession()
{
    loginTransfer_.cancel();
    nameTransfer_.cancel();
}

// Each shot arms the next one after its tick, so one timer at a time is pending. A startOneShot
// hook must not call back before it returns: the re-arming would then recurse without end.
void AccountSession::armRefresh()
{
    // A replaced hook may keep its callback longer than the session lives, so the pointer is
    // tested before use.
    QPointer<AccountSession> self(this);
    hooks_.startOneShot(kRefreshMs, [self] {
        if (!self)
            return;
        self->RefreshTick();
        self->armRefresh();
    });
}

// Probes the host of the configured service itself, not some general site, so "no internet" can
// also mean that this one server is down. The early refusals call done before this function
// returns, while the probe answers through its callback. Callers must cope with both, and done
// must not be empty.
void AccountSession::CheckInternet(std::function<void(bool)> done)
{
    const QUrl service = config_.serviceUrl(QString());
    if (!service.isValid() || service.host().isEmpty()) {
        LogLine(QStringLiteral("Check internet KO"));
        done(false);
        return;
    }
    // In loopback-only mode a host other than these three spellings counts as unreachable without
    // being contacted.
    if (LoopbackOnly()) {
        const QString host = service.host();
        if (host != QLatin1String("127.0.0.1") && host != QLatin1String("::1") &&
            host != QLatin1String("localhost")) {
            done(false);
            return;
        }
    }
    QString problem;
    HttpBackend *backend = NetworkBackend(&problem);
    if (!backend) {
        LogText(QStringLiteral("Check internet KO"), problem);
        done(false);
        return;
    }
    // A port written in the service address wins; otherwise it is 443 for https and 80 for any
    // other scheme.
    const int port = service.port(service.scheme() == QLatin1String("https") ? 443 : 80);
    backend->reachHost(service.host(), static_cast<quint16>(port), kProbeTimeoutMs, this, [done](bool ok) {
        LogLine(ok ? QStringLiteral("Check internet OK") : QStringLiteral("Check internet KO"));
        done(ok);
    });
}

// Starts a login and replaces one still under way, whose done is then never called. If the first
// login took number 5 and this one takes 6, a late reply to the first compares 5 with 6 and stops.
// With silent set, no message or question is shown. Failures leave the state as it was.
void AccountSession::AccountLogin(const QString &email, const QString &password, bool silent,
                                  std::function<void(bool)> done)
{
    // Raised before the transfers are cancelled, so any callback of the old login that still runs
    // already finds itself outdated.
    const quint64 generation = ++loginGeneration_;
    loginBusy_ = true;
    loginTransfer_.cancel();
    nameTransfer_.cancel();
    QPointer<AccountSession> self(this);
    // Ends this login unless a newer one or a log-out has replaced it.
    auto end = [self, generation, done](bool ok) {
        if (!self || generation != self->loginGeneration_)
            return;
        // Cleared before done runs, so that a login started from inside done keeps the busy flag
        // it sets.
        self->loginBusy_ = false;
        if (done)
            done(ok);
    };
    CheckInternet([self, generation, email, password, silent, end](bool reachable) {
        if (!self || generation != self->loginGeneration_)
            return;
        if (!reachable) {
            if (!silent) {
                // A network module that could not be loaded is reported with its own text, since a
                // missing connection would be the wrong thing to look for.
                const QString missing = NetworkModuleProblem();
                ShowInfoMessage(missing.isEmpty()
                                    ? LngText("LngAccountNoInternet", "No internet connection founded")
                                    : missing);
            }
            end(false);
            return;
        }
        const QUrl url = self->config_.serviceUrl(LoginRequest(email, password));
        self->loginTransfer_ = GetUrlTextAsync(
            url, self, [self, generation, email, password, silent, end](const TextReply &reply) {
                if (!self || generation != self->loginGeneration_)
                    return;
                // A failed transfer is parsed as empty text, which gives Failed. Transport errors
                // and malformed replies thus share one path below, and only the former are logged.
                const LoginReply login = ParseLoginReply(reply.ok() ? reply.text : QString());
                if (login.kind == LoginReply::Kind::Rejected) {
                    if (!silent)
                        self->ForgetPassword(login.rejectText);
                    end(false);
                    return;
                }
                // Nothing has been written to the state yet, so an account logged in earlier stays
                // logged in when a refresh fails here.
                if (login.kind != LoginReply::Kind::LoggedIn) {
                    if (!reply.ok())
                        LogText(QStringLiteral("Login request failed"), reply.errorText);
                    end(false);
                    return;
                }
                // The account's name; its own failure does not undo the login.
                const QUrl nameUrl = self->config_.secondServiceUrl(QLatin1String(webservice::kNameFromCode) +
                                                                    PercentEncodeValue(login.code));
                self->nameTransfer_ = GetUrlTextAsync(
                    nameUrl, self,
                    [self, generation, email, password, login, end](const TextReply &nameReply) {
                        if (!self || generation != self->loginGeneration_)
                            return;
                        // An empty name stands for a failed request as well as a blank reply; both
                        // fall back to the e-mail address.
                        const QString name = nameReply.ok() ? nameReply.text.trimmed() : QString();
                        // All fields are set together after the last request, so listeners to
                        // stateChanged do not see a new code beside an old name. The e-mail and
                        // password are kept for RefreshTick.
                        AccountState &s = self->state_;
                        s.logged = true;
                        s.aiAvailable = login.aiAvailable;
                        s.minutesLeft = login.minutesLeft;
                        s.aiEndDate = login.aiEndDate;
                        s.code = login.code;
                        s.email = email;
                        s.password = password;
                        s.accountName = name.isEmpty() ? email : name.left(128);
                        emit self->stateChanged();
                        // Comes after the signal, so done finds listeners already updated. If a
                        // listener logs out, the generation has moved on and end stays quiet.
                        end(true);
                    });
            });
    });
}

// Stores the login only once the service has accepted it, so a mistyped password does not replace
// a working saved one.
void AccountSession::LoginAndSave(const QString &email, const QString &password,
                                  std::function<void(bool)> done)
{
    QPointer<AccountSession> self(this);
    AccountLogin(email, password, false, [self, email, password, done](bool ok) {
        if (ok) {
            QString error;
            // A failed save is shown to the user but does not undo the login: done still receives
            // true.
            if (!SaveSavedLogin(SavedLogin{email, password}, &error)) {
                ShowInfoMessage(
                    LngText("LngAccountLoginNotSaved", "The login could not be saved: %1").arg(error));
            }
        }
        if (done)
            done(ok);
    });
}

// With no saved login, done gets false at once and no message appears. Otherwise this is a login
// that is not silent, so a rejected password leads to the recovery question.
void AccountSession::LoginWithSavedLogin(std::function<void(bool)> done)
{
    const std::optional<SavedLogin> saved = LoadSavedLogin();
    if (!saved) {
        if (done)
            done(false);
        return;
    }
    AccountLogin(saved->user, saved->password, false, std::move(done));
}

void AccountSession::AccountLogout()
{
    // A login still on its way must not log the account back in.
    ++loginGeneration_;
    // The dropped login can no longer clear this flag itself, because its end finds an outdated
    // generation. Left set, it would block every later refresh until another login finished.
    loginBusy_ = false;
    loginTransfer_.cancel();
    nameTransfer_.cancel();
    if (!DeleteSavedLogin())
        LogText(QStringLiteral("Saved login not deleted"), SavedLoginFile());
    state_.logged = false;
    state_.aiAvailable = false;
    state_.accountName = unregisteredName();
    // Without a password RefreshTick does nothing, which keeps the timer from logging the account
    // back in. The e-mail, code, minutes and end date stay; the logged and AI flags say whether
    // they count.
    state_.password.clear();
    emit stateChanged();
}

// Repeats the last successful login silently to renew the minutes and the AI status. It is skipped
// while a login is running, because starting another would replace that one and its done would be
// lost. A hidden window needs no fresh figures.
void AccountSession::RefreshTick()
{
    if (!windowVisible_ || loginBusy_ || state_.email.isEmpty() || state_.password.isEmpty())
        return;
    AccountLogin(state_.email, state_.password, true);
}

// True means that the address was handed to the hook, not that a browser opened. The log gets the
// redacted form, since page addresses can carry the account's sign parameter.
bool AccountSession::openPage(const QString &page)
{
    const QUrl url = config_.pageUrl(page);
    if (!url.isValid() || url.isEmpty()) {
        ShowInfoMessage(ServiceNotConfiguredText());
        return false;
    }
    LogText(QStringLiteral("Open page"), RedactedUrl(url));
    hooks_.openUrl(url);
    return true;
}

void AccountSession::OpenAiService()
{
    if (!state_.logged) {
        ShowInfoMessage(
            LngText("LngNotLoggedLoginCreate", "You are not logged-in, login or create account before."));
        return;
    }
    // Made before the question is asked, so the page opened after a yes belongs to the account
    // that was logged in at the click.
    const QString sign = AccountSignParam(state_.code);
    if (state_.aiAvailable) {
        openPage(QLatin1String(webservice::kPageMt010) + QStringLiteral("?from=") + kEditionTag +
                 QLatin1Char('&') + sign);
        return;
    }
    // With no prompter the question cannot be asked, and no page is opened.
    Prompter *p = CurrentPrompter();
    if (!p)
        return;
    QPointer<AccountSession> self(this);
    p->askYesNo(LngText("LngAiNotActiveMoreInfo", "Vonlira IA is not active. Do you need more info about?"),
                [self, sign](bool yes) {
                    if (yes && self)
                        self->openPage(QLatin1String(webservice::kPageNews) + QLatin1Char('&') + sign);
                });
}

void AccountSession::OpenCreateAccount()
{
    // The tag is added straight to the constant, so kPageRegister must already end where the tag's
    // value belongs, unlike kPageMt010, which gets its "?from=" in OpenAiService.
    openPage(QLatin1String(webservice::kPageRegister) + kEditionTag);
}

// Shows the service's rejection text above the question. AccountLogin goes on to report the
// failure whatever the answer is; a yes only opens the recovery page.
void AccountSession::ForgetPassword(const QString &text)
{
    Prompter *p = CurrentPrompter();
    if (!p)
        return;
    QPointer<AccountSession> self(this);
    p->askYesNo(text + QStringLiteral("\r\n") +
                    LngText("LngHaveForgottenPasswordWant",
                            "Have you forgotten your password and want to recover it?"),
                [self](bool yes) {
                    if (yes && self)
                        self->openPage(QLatin1String(webservice::kPageForgetPassword));
                });
}

// The returned check speaks of the fields alone. It can be ok although nothing was sent, as when
// the service or the support address is not configured.
SupportCheck AccountSession::SendSupportMessage(const SupportMessage &message, std::function<void()> sent)
{
    const SupportCheck check = CheckSupportMessage(message);
    if (!check.ok()) {
        ShowInfoMessage(LngText("LngFieldsInvalidMissingFill",
                                "Fields invalid or missing! Fill required fields with valid data!"));
        return check;
    }
    if (hooks_.supportAddress.isEmpty() || !config_.isConfigured()) {
        ShowInfoMessage(ServiceNotConfiguredText());
        return check;
    }
    const QUrl url = config_.serviceUrl(SupportMailRequest(message, hooks_.supportAddress));
    // The callback does not touch the session and so needs no guarded pointer. It calls sent on
    // any reply, a failed one too, so sent marks the end of the request and not its success.
    GetUrlTextAsync(url, this, [sent](const TextReply &reply) {
        ShowInfoMessage(LegacyReplyText(reply));
        if (sent)
            sent();
    });
    return check;
}

void AccountSession::StartRemoteAssistance()
{
    // Searched anew at each call, so a program installed after the message below is found without
    // a restart.
    const QString program = hooks_.findRemoteProgram();
    if (program.isEmpty()) {
        ShowInfoMessage(LngText("LngAccountRemoteMissing",
                                "The remote-assistance program RustDesk is not installed.\r\nInstall it (the "
                                "\"rustdesk\" command) and try again."));
        return;
    }
    LogText(QStringLiteral("Remote assistance"), program);
    if (!hooks_.startProgram(program)) {
        ShowInfoMessage(
            LngText("LngAccountRemoteNotStarted", "The remote-assistance program could not be started: %1")
                .arg(program));
    }
}

// Asks the service for the name of the account's file list, lets the user confirm, then hands the
// download to the hook. Each way out that does not reach the hook calls finished; once the hook
// has been called, that duty passes to it. autoClose is only passed along.
void AccountSession::SyncroWeb(bool autoClose, std::function<void()> finished)
{
    const auto end = [finished] {
        if (finished)
            finished();
    };
    if (!state_.logged) {
        ShowInfoMessage(
            LngText("LngNotLoggedLoginCreate", "You are not logged-in, login or create account before."));
        end();
        return;
    }
    // The same id goes into the request header and later into the download request, so both refer
    // to one account even if the state changes in between.
    const QString syncId = WebSyncIdFromCode(state_.code);
    LogText(QStringLiteral("ID_Syncro"), syncId);
    const QUrl url = config_.serviceUrl(QLatin1String(webservice::kMultipartAction) +
                                        QLatin1String(webservice::kActionListGoldDesk));
    QPointer<AccountSession> self(this);
    UploadFileAsync(MakeUploadRequest(QString(), ListGoldDeskHeader(state_.code, syncId), url), this,
                    [self, syncId, autoClose, end](const TextReply &reply) {
                        LogText(QStringLiteral("Response"), reply.text);
                        // A failed transfer and a refused name both become an empty name and get
                        // the same message, which is also shown when there is no prompter to ask
                        // with.
                        const QString listName = reply.ok() ? ListGoldDeskName(reply.text) : QString();
                        Prompter *p = CurrentPrompter();
                        if (listName.isEmpty() || !p) {
                            ShowInfoMessage(noFilesText());
                            end();
                            return;
                        }
                        p->askYesNo(LngText("LngSyncroDownloadQuestion",
                                            "The synchronisation may overwrite files and song lists already "
                                            "stored on this device. Do you want to proceed?"),
                                    [self, syncId, listName, autoClose, end](bool yes) {
                                        // The session may be gone by the time the question is
                                        // answered. end holds only the finished callback, not the
                                        // session, so it can still run. Without a download hook a
                                        // yes ends here as well.
                                        if (!yes || !self || !self->hooks_.startListDownload) {
                                            end();
                                            return;
                                        }
                                        self->hooks_.startListDownload(
                                            WebListDownloadRequest{WSYNCROPATH, syncId, listName, autoClose},
                                            end);
                                    });
                    });
}

QString AccountSession::welcomeText() const
{
    return LngText("LngAccountWelcome", "Welcome : ") + state_.accountName;
}

// The AI flag alone chooses the text. Log-out clears that flag but leaves the end date and
// minutes, so these must not be shown without testing it first.
QString AccountSession::aiInfoText() const
{
    if (!state_.aiAvailable) {
        return LngText(
            "LngAiToolsInfo",
            "Music manipulation , vocal remover and edit trough AI algorithm (only registered user)");
    }
    return LngText("LngAiServiceActiveUntil", "AI service active until ") + state_.aiEndDate +
           QStringLiteral("\r\n") + LngText("LngDailyMinutesLeft", "Daily minutes left:") +
           QString::number(state_.minutesLeft);
}
