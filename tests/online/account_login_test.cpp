// The account: the login reply table, the login against the local service
// (encoded values, a failed or malformed reply that changes nothing, a
// rejected one that offers the password page), the saved login and the
// log-out, the refresh while the window is shown, the online file list
// check, the support message and the remote-assistance program.

#include "common/options.h"
#include "http_test_util.h"
#include "online/account/account_session.h"
#include "online/account/saved_login.h"
#include "online/sync/web_sync_text.h"
#include "scripted_prompter.h"
#include "test_env.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using httptest::HttpTest;
using httptest::spinUntil;

namespace {

// A reply is split at "|" into the AI flag, the minutes, the end date and the code. "ERR" is the
// service saying no, while a reply that doesn't fit the form is a failure, and the session treats
// the two differently.
TEST(AccountReplies, LoginReplyTable)
{
    using K = LoginReply::Kind;
    // The first field must be exactly 0 or 1, so "10" fails though it begins with a 1. The code is
    // trimmed before it is checked: "123 " becomes "123", and two blanks count as no code. A fifth
    // field is ignored.
    const struct {
        const char *reply;
        K kind;
        bool ai;
        int minutes;
        const char *code;
    } cases[] = {
        {"1|30|2027-01-31|123 ", K::LoggedIn, true, 30, "123"},
        {"0|0|-|4567", K::LoggedIn, false, 0, "4567"},
        {"1|30|2027-01-31|123|extra", K::LoggedIn, true, 30, "123"},
        {"ERR|Wrong password", K::Rejected, false, 0, ""},
        {"ERR", K::Rejected, false, 0, ""},
        {"1|thirty|2027-01-31|123", K::Failed, false, 0, ""}, // minutes not a whole number
        {"1|-5|2027-01-31|123", K::Failed, false, 0, ""},
        {"1|30|2027-01-31", K::Failed, false, 0, ""}, // no code
        {"1|30|2027-01-31|  ", K::Failed, false, 0, ""},
        {"10|30|2027-01-31|123", K::Failed, false, 0, ""},
        {"1", K::Failed, false, 0, ""},
        {"", K::Failed, false, 0, ""},
        {"-2", K::Failed, false, 0, ""},
        {"<html><body>error</body></html>", K::Failed, false, 0, ""},
    };
    // All fields are compared for each row, so a failed or rejected reply must also leave the
    // flag, the minutes and the code at their empty values, even where part of it was readable.
    for (const auto &c : cases) {
        const LoginReply r = ParseLoginReply(QString::fromLatin1(c.reply));
        EXPECT_EQ(r.kind, c.kind) << c.reply;
        EXPECT_EQ(r.aiAvailable, c.ai) << c.reply;
        EXPECT_EQ(r.minutesLeft, c.minutes) << c.reply;
        EXPECT_EQ(r.code, QString::fromLatin1(c.code)) << c.reply;
    }
    EXPECT_EQ(ParseLoginReply(QStringLiteral("ERR|Wrong password")).rejectText,
              QStringLiteral("Wrong password"));
    EXPECT_EQ(ParseLoginReply(QStringLiteral("1|30|2027-01-31|123")).aiEndDate, QStringLiteral("2027-01-31"));
}

TEST(AccountReplies, ListGoldDeskReplyTable)
{
    // Four characters of prefix plus 44 of name make 48, the longest reply that is still accepted.
    // One more "n" gives 49 and no name at all, not a shortened one.
    const QString max48 = QStringLiteral("OK  ") + QString(44, QLatin1Char('n'));
    // The first two letters are compared without regard to case and the third character must be a
    // blank, which is why "OKX list" fails. The fourth character is skipped unread: "ok name"
    // loses its "n". Blanks around the name are trimmed.
    const struct {
        QString reply;
        QString name;
    } cases[] = {
        {QStringLiteral("OK  golddesk_list"), QStringLiteral("golddesk_list")},
        {QStringLiteral("ok name"),
         QStringLiteral("ame")}, // lower case is accepted; the name starts at the 5th
        {QStringLiteral("Ok  list "), QStringLiteral("list")},
        {max48, QString(44, QLatin1Char('n'))},
        {max48 + QLatin1Char('n'), QString()}, // 49 characters
        {QStringLiteral("OKX list"), QString()},
        {QStringLiteral("OK"), QString()},
        {QStringLiteral("OK "), QString()},
        {QStringLiteral("ERR|no list"), QString()},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListGoldDeskName(c.reply), c.name) << c.reply.toStdString();
}

TEST(AccountReplies, SupportMessageChecksAndRequest)
{
    // The three checks are independent, so one message can have several faults at once, as in the
    // last row. A name or message of blanks counts as empty, and "a@b" is not enough for a mail
    // address.
    const struct {
        SupportMessage m;
        bool nameBad, mailBad, messageBad;
    } cases[] = {
        {{"Anna", "anna@example.org", "", "Help"}, false, false, false},
        {{"", "anna@example.org", "", "Help"}, true, false, false},
        {{"Anna", "not-a-mail", "", "Help"}, false, true, false},
        {{"Anna", "anna@example.org", "", "  "}, false, false, true},
        {{" ", "a@b", "", ""}, true, true, true},
    };
    for (const auto &c : cases) {
        const SupportCheck check = CheckSupportMessage(c.m);
        EXPECT_EQ(check.nameBad, c.nameBad) << c.m.name.toStdString();
        EXPECT_EQ(check.mailBad, c.mailBad) << c.m.mail.toStdString();
        EXPECT_EQ(check.messageBad, c.messageBad) << c.m.message.toStdString();
    }
    // The name holds an "&" on purpose. Left unencoded it would end the subject value and start a
    // new parameter, so it must arrive as %26.
    const QString request =
        SupportMailRequest({QStringLiteral("Anna & Bob"), QStringLiteral("anna@example.org"), QString(),
                            QStringLiteral("It stops?")},
                           QStringLiteral("help@example.org"));
    // The sender's address is used twice, as the sender and as the reply address, with "@" encoded
    // as %40 both times.
    EXPECT_TRUE(
        request.startsWith(QStringLiteral("admin/send_email.php?from=anna%40example.org&reply=anna%40")));
    EXPECT_TRUE(request.contains(QStringLiteral("&to=help%40example.org&")));
    EXPECT_TRUE(request.contains(
        QStringLiteral("&obj=Support%20%5BVonlira%20Gold%20WIN%5D%20from%20Anna%20%26%20Bob&")));
    // Without a WhatsApp number the message still ends with "WA:".
    EXPECT_TRUE(request.contains(QStringLiteral("&msg=It%20stops%3F%0D%0A%0D%0AWA%3A&aruba=1&pwd=qj")));
}

// Runs each one-shot only when the test says so.
struct ManualClock {
    // Callbacks wait here in the order they were armed. The size of the list tells a test how many
    // timers the session has running.
    QList<std::function<void()>> pending;
    AccountOneShot starter()
    {
        // The delay is ignored, so no test depends on real time. The returned function keeps a
        // pointer to this clock, which therefore has to outlive the session that uses it.
        return [this](int, std::function<void()> fire) { pending << std::move(fire); };
    }
    void fireAll()
    {
        // Works on a copy, because a callback may arm the next one-shot and so append to the list
        // while it is being walked. A callback armed during the pass stays pending for the next
        // call instead of running at once.
        const auto now = pending;
        pending.clear();
        for (const auto &f : now)
            f();
    }
};

// Each test gets a session whose surroundings are replaced: the services are routes on a local
// server, questions go to a scripted prompter, timers wait in a manual clock and opened pages are
// only recorded. Tests change the config or the routes first and then call makeSession.
class AccountSessionTest : public HttpTest {
protected:
    void SetUp() override
    {
        HttpTest::SetUp();
        folder = testenv::emptyHomeFolder(QStringLiteral("account-config"));
        // The saved-login folder, the prompter and the notifier are shared by the whole process.
        // They are set or cleared here so that nothing carries over from an earlier test.
        SetSavedLoginFolder(folder);
        SetPrompter(&prompter);
        testenv::notifier().clear();
        config.setService(server.url(QStringLiteral("svc/")));
        config.setServicePages(server.url(QStringLiteral("pages/")));
        config.setSecondService(server.url(QStringLiteral("svc2/")));
        // A successful login is followed by a lookup of the account's name, so each test gets this
        // route without having to ask for it.
        server.route(QStringLiteral("/svc2/get_name_from_code.php"), LocalHttpReply::text("Anna Rossi"));
    }
    void TearDown() override
    {
        // The prompter is a member of the fixture, so the global pointer to it has to be withdrawn
        // before the fixture is destroyed.
        SetPrompter(nullptr);
        SetSavedLoginFolder(QString());
    }
    std::unique_ptr<AccountSession> makeSession(AccountSession::Hooks hooks = {})
    {
        // A test may bring its own hook for opening pages. Without one, the address is recorded in
        // the fixture and no browser starts.
        if (!hooks.openUrl)
            hooks.openUrl = [this](const QUrl &u) { opened << u; };
        // This hook is replaced whatever the caller passed, so sessions made here never wait on a
        // real timer.
        hooks.startOneShot = clock.starter();
        return std::make_unique<AccountSession>(config, std::move(hooks));
    }
    // Logs in and waits for the answer.
    bool login(AccountSession &s, const QString &email, const QString &password, bool silent,
               bool save = false)
    {
        bool ended = false, result = false;
        const auto done = [&](bool ok) {
            ended = true;
            result = ok;
        };
        // LoginAndSave has no silent argument, so the silent value given to this helper has no
        // effect when save is true.
        if (save)
            s.LoginAndSave(email, password, done);
        else
            s.AccountLogin(email, password, silent, done);
        // The answer arrives through the event loop, which has to be kept running here. A login
        // that never calls back is reported as a failure, not as a plain false.
        EXPECT_TRUE(spinUntil([&] { return ended; }));
        return result;
    }
    void loginReply(const QByteArray &body)
    {
        // Setting the route again replaces the answer for later requests, which is how a test
        // changes the service's mind between two logins.
        server.route(QStringLiteral("/svc/wu001.php"), LocalHttpReply::text(body));
    }

    QString folder;
    ScriptedPrompter prompter;
    WebConfig config;
    ManualClock clock;
    QList<QUrl> opened;
};

// The password contains "&", "=" and a blank, each of which would break the query if sent as it
// is. The user name's "+" must become %2B, since a bare plus in a query is commonly read as a
// blank.
TEST_F(AccountSessionTest, LoginSendsEncodedValuesAndAppliesTheReply)
{
    loginReply("1|30|2027-01-31|123 ");
    auto s = makeSession();
    // Before any login the state already carries a name that can be shown.
    EXPECT_EQ(s->state().accountName, QStringLiteral("Unregistered USER"));
    ASSERT_TRUE(login(*s, QStringLiteral("a+b@c.org"), QStringLiteral("p&w=1 x"), false));
    EXPECT_TRUE(s->state().logged);
    EXPECT_TRUE(s->state().aiAvailable);
    EXPECT_EQ(s->state().minutesLeft, 30);
    EXPECT_EQ(s->state().code, QStringLiteral("123"));
    // This name comes from the second service, not from the login reply, so it also proves that
    // the lookup ran and was applied.
    EXPECT_EQ(s->state().accountName, QStringLiteral("Anna Rossi"));
    EXPECT_EQ(s->welcomeText(), QStringLiteral("Welcome : Anna Rossi"));
    bool sawLogin = false;
    for (const LocalHttpRequest &r : server.requests()) {
        if (r.path() == QStringLiteral("/svc/wu001.php")) {
            sawLogin = true;
            EXPECT_EQ(r.target, QByteArray("/svc/wu001.php?action=get_minutes_tools&email=a%2Bb%40c.org"
                                           "&password=p%26w%3D1%20x"));
        }
        if (r.path() == QStringLiteral("/svc2/get_name_from_code.php")) {
            // The reply's code ended in a blank. The lookup must send the trimmed value, or the
            // address would end in an encoded blank.
            EXPECT_EQ(r.target, QByteArray("/svc2/get_name_from_code.php?CODE=123"));
        }
    }
    EXPECT_TRUE(sawLogin);
}

// The session is logged in first, so there is a full state that a careless failure path could
// damage. An empty state would look unchanged even after being wiped.
TEST_F(AccountSessionTest, FailedLoginsChangeNothing)
{
    loginReply("1|30|2027-01-31|123");
    auto s = makeSession();
    ASSERT_TRUE(login(*s, QStringLiteral("anna@example.org"), QStringLiteral("pw"), false));
    // Taken by value, so that what the session does later can't reach it.
    const AccountState before = s->state();
    // Only a rejection in an interactive login leads to the question. Malformed replies, a server
    // error and a dropped connection ask nothing, and neither does a rejection when the login is
    // silent.
    const struct {
        LocalHttpReply reply;
        bool silent;
        int questions; // the forgotten-password question
    } cases[] = {
        {LocalHttpReply::text("1|many|2027-01-31|999"), true, 0},
        {LocalHttpReply::text("0|10|2027-01-31"), false, 0},
        {LocalHttpReply::text("<html>maintenance</html>"), false, 0},
        {LocalHttpReply::text("server error", 500), false, 0},
        {LocalHttpReply::drop(), false, 0},
        {LocalHttpReply::text("ERR|Wrong password"), true, 0},
        {LocalHttpReply::text("ERR|Wrong password"), false, 1},
    };
    for (const auto &c : cases) {
        server.route(QStringLiteral("/svc/wu001.php"), c.reply);
        prompter.questions.clear();
        // The answer is no, so the loop must not open a page. That is what the check on the opened
        // list after the loop relies on.
        prompter.nextAnswer = false;
        // Uses a different address from the first login, so an email stored before the reply was
        // judged would show up in the comparison.
        EXPECT_FALSE(login(*s, QStringLiteral("other@example.org"), QStringLiteral("x"), c.silent));
        const AccountState &now = s->state();
        EXPECT_EQ(now.logged, before.logged);
        EXPECT_EQ(now.aiAvailable, before.aiAvailable);
        EXPECT_EQ(now.accountName, before.accountName);
        EXPECT_EQ(now.code, before.code);
        EXPECT_EQ(now.email, before.email);
        EXPECT_EQ(now.minutesLeft, before.minutesLeft);
        ASSERT_EQ(prompter.questions.size(), c.questions);
        if (c.questions) {
            // The question begins with the service's own text, taken from behind "ERR|".
            EXPECT_EQ(prompter.questions[0],
                      QStringLiteral("Wrong password\r\nHave you forgotten your password "
                                     "and want to recover it?"));
        }
    }
    EXPECT_TRUE(opened.isEmpty());
    // A yes opens the password page.
    prompter.nextAnswer = true;
    EXPECT_FALSE(login(*s, QStringLiteral("other@example.org"), QStringLiteral("x"), false));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/pages/forget_password.php"));
}

TEST_F(AccountSessionTest, ProbeAsksTheServiceHost)
{
    // The service's host refuses connections: no login request is made and
    // an interactive login says so.
    config.setService(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::closedPort())));
    // Made after the config was changed, so that the session works with the closed port.
    auto s = makeSession();
    testenv::notifier().clear();
    EXPECT_FALSE(login(*s, QStringLiteral("anna@example.org"), QStringLiteral("pw"), false));
    EXPECT_EQ(testenv::notifier().infos, QStringList{QStringLiteral("No internet connection founded")});
    testenv::notifier().clear();
    EXPECT_FALSE(login(*s, QStringLiteral("anna@example.org"), QStringLiteral("pw"), true));
    // The same failure in silent mode returns false but shows nothing, since nobody asked for this
    // login.
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
    // The second service still points to this server, so a count of zero also shows that no name
    // was looked up after the failed probe.
    EXPECT_EQ(server.requestCount(), 0);
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    // The mask drops the file type and keeps the permission bits. A file that can't be read gives
    // 0, which can't be mistaken for the expected 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Follows the saved login through its life: written by a successful login, used by a second
// session, deleted by the log-out, written again, and kept when a later login fails.
TEST_F(AccountSessionTest, LoginIsSavedAndLogoutDeletesIt)
{
    // The leading 0 means an account without the AI service. It is still a valid login and has to
    // be saved like any other.
    loginReply("0|12|-|4567");
    auto s = makeSession();
    ASSERT_TRUE(login(*s, QStringLiteral("anna@example.org"), QStringLiteral("secret"), false, true));
    ASSERT_TRUE(QFileInfo::exists(SavedLoginFile()));
    EXPECT_EQ(modeOf(SavedLoginFile()), mode_t(0600));
    EXPECT_EQ(LoadSavedLogin()->password, QStringLiteral("secret"));

    // A new session logs in with the saved login.
    auto second = makeSession();
    bool ended = false, ok = false;
    second->LoginWithSavedLogin([&](bool r) {
        ended = true;
        ok = r;
    });
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(second->state().code, QStringLiteral("4567"));

    int changes = 0;
    QObject::connect(second.get(), &AccountSession::stateChanged, [&] { ++changes; });
    second->AccountLogout();
    // One log-out gives one signal, although several fields of the state change, so listeners
    // never see it half done.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(QFileInfo::exists(SavedLoginFile()));
    EXPECT_FALSE(second->state().logged);
    EXPECT_FALSE(second->state().aiAvailable);
    EXPECT_EQ(second->state().accountName, QStringLiteral("Unregistered USER"));
    // The password is held in the state for the refresh. Clearing it here is what stops a timer
    // that is still armed from logging in again.
    EXPECT_TRUE(second->state().password.isEmpty());

    // Logging in again writes it again; a failed login does not save.
    ASSERT_TRUE(login(*second, QStringLiteral("anna@example.org"), QStringLiteral("again"), false, true));
    EXPECT_EQ(LoadSavedLogin()->password, QStringLiteral("again"));
    loginReply("ERR|no");
    EXPECT_FALSE(login(*second, QStringLiteral("bob@example.org"), QStringLiteral("bad"), true, true));
    // Bob was refused, so the file must still name Anna. Saving before the reply was known would
    // have replaced a working login with a bad one.
    EXPECT_EQ(LoadSavedLogin()->user, QStringLiteral("anna@example.org"));
}

TEST_F(AccountSessionTest, LogoutWinsOverALoginOnItsWay)
{
    // The server takes the request but holds its answer back until release is called, which leaves
    // a gap in which to log out.
    server.route(QStringLiteral("/svc/wu001.php"), LocalHttpReply::held("1|30|2027-01-31|123", 0));
    auto s = makeSession();
    bool ended = false;
    s->AccountLogin(QStringLiteral("anna@example.org"), QStringLiteral("pw"), true,
                    [&](bool) { ended = true; });
    // Waits until the request has really reached the server. Without this the log-out could come
    // before the login was sent, and the test would miss the case it is about.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() >= 1; }));
    s->AccountLogout();
    server.release();
    // Give the reply every chance to arrive; it must change nothing.
    spinUntil([&] { return ended; }, 500);
    // After a log-out the callback of the pending login isn't called at all, not even with false.
    // Code that waits for it alone would wait forever.
    EXPECT_FALSE(ended);
    EXPECT_FALSE(s->state().logged);
    EXPECT_FALSE(s->loginRunning());
}

TEST_F(AccountSessionTest, RefreshRunsOnlyWhileTheWindowIsShown)
{
    loginReply("1|30|2027-01-31|123");
    auto s = makeSession();
    ASSERT_TRUE(login(*s, QStringLiteral("anna@example.org"), QStringLiteral("pw"), false));
    // Counts only the login address, because a login also causes a name lookup that would disturb
    // the total.
    const auto loginRequests = [&] {
        int n = 0;
        for (const LocalHttpRequest &r : server.requests())
            n += r.path() == QStringLiteral("/svc/wu001.php");
        return n;
    };
    ASSERT_EQ(loginRequests(), 1);
    // A successful login leaves exactly one timer armed, and the refresh steps below are driven by
    // firing it.
    ASSERT_EQ(clock.pending.size(), 1);
    clock.fireAll(); // hidden: nothing is asked
    EXPECT_EQ(loginRequests(), 1);
    ASSERT_EQ(clock.pending.size(), 1); // re-armed

    loginReply("1|25|2027-01-31|123");
    // Becoming visible is not what sends the request: the next timer does. The reply set just
    // before differs only in the minutes, 25 instead of 30, so the change can only come from the
    // refresh.
    s->setWindowVisible(true);
    clock.fireAll();
    // This relies on fireAll having started the login by the time it returns. Otherwise the wait
    // would end at once and the counts below would be read too early.
    ASSERT_TRUE(spinUntil([&] { return !s->loginRunning(); }));
    EXPECT_EQ(loginRequests(), 2);
    EXPECT_EQ(s->state().minutesLeft, 25);
    // Still one timer, not two. If the refresh armed one and its successful login another, the
    // number of requests would grow with each round.
    EXPECT_EQ(clock.pending.size(), 1);

    s->AccountLogout();
    clock.fireAll(); // logged out: no password to ask with
    EXPECT_EQ(loginRequests(), 2);
}

TEST_F(AccountSessionTest, OnlineFileListReplies)
{
    loginReply("1|30|2027-01-31|123");
    // Worked out with the same function the session is expected to use, so the test checks which
    // code is passed on, not how the id is formed.
    const QString syncId = WebSyncIdFromCode(QStringLiteral("123"));
    // The limits are those of the reply parser, seen here through the whole path: 4 + 45 = 49
    // characters is too long, and "OK-list" has no blank in third place. A server error ends the
    // same way as a bad reply.
    const struct {
        LocalHttpReply reply;
        bool starts;
        const char *listName;
    } cases[] = {
        {LocalHttpReply::text("OK  golddesk_7"), true, "golddesk_7"},
        {LocalHttpReply::text("ok name"), true, "ame"},
        {LocalHttpReply::text("OK  " + QByteArray(45, 'n')), false, ""}, // 49 characters
        {LocalHttpReply::text("OK-list"), false, ""},
        {LocalHttpReply::text("oops", 500), false, ""},
    };
    for (const auto &c : cases) {
        // Declared before the session in each round, so the list the hook writes to outlives the
        // session that calls it.
        QList<WebListDownloadRequest> started;
        AccountSession::Hooks hooks;
        hooks.startListDownload = [&](const WebListDownloadRequest &r, std::function<void()> finished) {
            started << r;
            // Reports the end of the download at once. The callback given to SyncroWeb is what the
            // test waits for, so a hook that never called this could leave it waiting.
            finished();
        };
        auto s = makeSession(hooks);
        ASSERT_TRUE(login(*s, QStringLiteral("anna@example.org"), QStringLiteral("pw"), true));
        server.route(QStringLiteral("/svc/wu020.php"), c.reply);
        // The user is asked before a download starts, so the answer has to be yes for the good
        // rows to get that far.
        prompter.nextAnswer = true;
        prompter.questions.clear();
        testenv::notifier().clear();
        // This global supplies the base folder of the download request. It is cleared at the end
        // so that later tests don't inherit the path.
        WSYNCROPATH = QStringLiteral("/sync/here");
        bool finished = false;
        s->SyncroWeb(true, [&] { finished = true; });
        ASSERT_TRUE(spinUntil([&] { return finished; }));
        if (c.starts) {
            ASSERT_EQ(started.size(), 1);
            EXPECT_EQ(started[0].listName, QString::fromLatin1(c.listName));
            EXPECT_EQ(started[0].syncId, syncId);
            EXPECT_EQ(started[0].baseFolder, QStringLiteral("/sync/here"));
            // The true passed to SyncroWeb comes back here as the request's auto-close flag.
            EXPECT_TRUE(started[0].autoClose);
            EXPECT_EQ(prompter.questions.size(), 1);
            EXPECT_TRUE(testenv::notifier().infos.isEmpty());
        } else {
            EXPECT_TRUE(started.isEmpty());
            EXPECT_EQ(testenv::notifier().infos,
                      QStringList{QStringLiteral("No files found or internet connection failed")});
        }
    }
    // The request names the account.
    const QList<LocalHttpRequest> requests = server.requests();
    const LocalHttpRequest &last = requests.last();
    // The account travels in the two headers, and the address carries nothing but the action.
    EXPECT_EQ(last.target, QByteArray("/svc/wu020.php?action=list_golddesk"));
    EXPECT_EQ(last.header("codice"), QByteArray("123"));
    EXPECT_EQ(last.header("id"), syncId.toLatin1());
    WSYNCROPATH.clear();
}

TEST_F(AccountSessionTest, PagesAndNotLoggedIn)
{
    loginReply("0|30|2027-01-31|123");
    auto s = makeSession();
    testenv::notifier().clear();
    s->OpenAiService();
    s->SyncroWeb(false);
    // One message for each of the two calls: both refuse without a login, and neither opens a
    // page.
    EXPECT_EQ(testenv::notifier().infos.size(), 2);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(login(*s, QStringLiteral("anna@example.org"), QStringLiteral("pw"), true));
    prompter.nextAnswer = true;
    s->OpenAiService(); // without the AI service: the question, then the news page
    s->OpenCreateAccount();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("http")); // the test pages run on plain HTTP
    EXPECT_EQ(opened[0].path(), QStringLiteral("/pages/news.php"));
    // Only the start of the query is compared; what follows "sip=" is left open.
    EXPECT_TRUE(opened[0].query().startsWith(QStringLiteral("news=245&sip=")));
    EXPECT_EQ(opened[1].toString(), server.url(QStringLiteral("pages/register.php?from=")).toString());
}

TEST_F(AccountSessionTest, RemoteAssistanceProgram)
{
    QStringList startedPrograms;
    QString found;
    AccountSession::Hooks hooks;
    // Reads the variable at the time of the call, so the test can "install" the program later by
    // assigning a path, without a new session.
    hooks.findRemoteProgram = [&] { return found; };
    hooks.startProgram = [&](const QString &p) {
        startedPrograms << p;
        return true;
    };
    auto s = makeSession(hooks);
    testenv::notifier().clear();
    s->StartRemoteAssistance();
    // An empty path means the program wasn't found. Nothing may be started then, and the message
    // has to name the program the user needs.
    EXPECT_TRUE(startedPrograms.isEmpty());
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(testenv::notifier().infos[0].contains(QStringLiteral("rustdesk")));
    found = QStringLiteral("/opt/rd/rustdesk");
    testenv::notifier().clear();
    s->StartRemoteAssistance();
    EXPECT_EQ(startedPrograms, QStringList{found});
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
}

TEST_F(AccountSessionTest, SupportMessageIsSentOnlyWhenValid)
{
    server.route(QStringLiteral("/svc/admin/send_email.php"), LocalHttpReply::text("Message sent"));
    AccountSession::Hooks hooks;
    hooks.supportAddress = QStringLiteral("help@example.org");
    auto s = makeSession(hooks);
    testenv::notifier().clear();
    // The return value is the check of the fields, available at once. A bad address is reported to
    // the user and stops the message before anything goes to the server.
    EXPECT_FALSE(s->SendSupportMessage(
                      {QStringLiteral("Anna"), QStringLiteral("bad"), QString(), QStringLiteral("Hi")})
                     .ok());
    EXPECT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_EQ(server.requestCount(), 0);
    testenv::notifier().clear();
    bool sent = false;
    // Here the return value only says that the fields were fine. Whether the message went out is
    // known later, when the callback runs.
    EXPECT_TRUE(s->SendSupportMessage({QStringLiteral("Anna"), QStringLiteral("anna@example.org"),
                                       QStringLiteral("+39 1"), QStringLiteral("Hi")},
                                      [&] { sent = true; })
                    .ok());
    ASSERT_TRUE(spinUntil([&] { return sent; }));
    // The text shown is the service's own reply, passed on as it came.
    EXPECT_EQ(testenv::notifier().infos, QStringList{QStringLiteral("Message sent")});
    // The message is followed by two line breaks, "WA:" and the number. In "+39 1" the plus
    // becomes %2B and the blank %20.
    EXPECT_TRUE(server.requests().last().target.contains("&msg=Hi%0D%0A%0D%0AWA%3A%2B39%201&aruba=1"));
}

} // namespace
