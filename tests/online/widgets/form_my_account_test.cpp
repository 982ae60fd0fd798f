// The account window with its real widgets, offscreen, against the local
// service: the saved login logs in at creation, the login through the edits
// saves it, LOG OUT (after its question) deletes it and shows the login
// panel again, and a bad support message marks its fields.

#include "../http_test_util.h"
#include "common/notifier.h"
#include "online/account/saved_login.h"
#include "online/http/http_transfers.h"
#include "online/widgets/form_my_account.h"
#include "online/widgets/form_web_syncro_options.h"
#include "scripted_prompter.h"
#include "test_env.h"

#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using httptest::spinUntil;

// Each test gets its own server, configuration and prompter, while the prompter pointer, the
// saved-login folder and the notifier are process-wide and have to be set or cleared around every
// test.
class FormMyAccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLoopbackOnly(true);
        ASSERT_TRUE(server.isListening());
        // An empty folder keeps a login saved by one test from logging the next one in. It must be
        // set before makeWindow(), because the window reads the saved login at creation.
        SetSavedLoginFolder(testenv::emptyHomeFolder(QStringLiteral("account-window")));
        SetPrompter(&prompter);
        testenv::notifier().clear();
        config.setService(server.url(QStringLiteral("svc/")));
        config.setServicePages(server.url(QStringLiteral("pages/")));
        config.setSecondService(server.url(QStringLiteral("svc2/")));
        // The tests see three of these fields again: 42 as the daily minutes left, 2027-06-30 as
        // the end of the AI service and 321 as the session's code.
        server.route(QStringLiteral("/svc/wu001.php"), LocalHttpReply::text("1|42|2027-06-30|321"));
        server.route(QStringLiteral("/svc2/get_name_from_code.php"), LocalHttpReply::text("Anna Rossi"));
    }
    void TearDown() override
    {
        // The prompter is a member of the fixture, so the global pointer to it has to go before
        // the fixture is destroyed.
        SetPrompter(nullptr);
        SetSavedLoginFolder(QString());
    }
    std::unique_ptr<TFormMyAccount> makeWindow()
    {
        // The hooks do nothing: no browser opens, and a requested one-shot timer never fires
        // during a test.
        AccountSession::Hooks hooks;
        hooks.openUrl = [](const QUrl &) {};
        hooks.startOneShot = [](int, std::function<void()>) {};
        return std::make_unique<TFormMyAccount>(config, hooks);
    }
    LocalHttpServer server;
    WebConfig config;
    ScriptedPrompter prompter;
};

TEST_F(FormMyAccountTest, LoginThroughTheEditsThenLogOut)
{
    auto w = makeWindow();
    w->show();
    EXPECT_EQ(w->welcomeLabel()->text(), QStringLiteral("Welcome : Unregistered USER"));
    EXPECT_TRUE(w->loginPanel()->isVisible());
    EXPECT_FALSE(w->logoutButton()->isVisible());
    EXPECT_FALSE(w->aiInfoLabel()->isEnabled());

    w->emailEdit()->setText(QStringLiteral("anna@example.org"));
    w->passwordEdit()->setText(QStringLiteral("secret"));
    w->ButtonLoginClick();
    ASSERT_TRUE(spinUntil([&] { return w->session().state().logged; }));
    // The session can count as logged while the login is still running, and the welcome text needs
    // the name served by the second service, so the labels are read only after the whole login has
    // ended.
    spinUntil([&] { return !w->session().loginRunning(); });
    EXPECT_EQ(w->welcomeLabel()->text(), QStringLiteral("Welcome : Anna Rossi"));
    EXPECT_FALSE(w->loginPanel()->isVisible());
    EXPECT_TRUE(w->logoutButton()->isVisible());
    EXPECT_TRUE(w->aiInfoLabel()->isEnabled());
    EXPECT_EQ(w->aiInfoLabel()->text(),
              QStringLiteral("AI service active until 2027-06-30\r\nDaily minutes left:42"));
    ASSERT_TRUE(LoadSavedLogin().has_value());

    // "No" keeps the account.
    prompter.nextAnswer = false;
    w->ButtonLogoutClick();
    EXPECT_TRUE(w->session().state().logged);
    prompter.nextAnswer = true;
    w->ButtonLogoutClick();
    // The refused question is recorded too, hence the same text twice.
    EXPECT_EQ(prompter.questions, (QStringList{QStringLiteral("Log out this account?"),
                                               QStringLiteral("Log out this account?")}));
    EXPECT_FALSE(w->session().state().logged);
    EXPECT_FALSE(LoadSavedLogin().has_value());
    EXPECT_TRUE(w->loginPanel()->isVisible());
    EXPECT_FALSE(w->logoutButton()->isVisible());
    EXPECT_TRUE(w->passwordEdit()->text().isEmpty());
    EXPECT_FALSE(w->aiInfoLabel()->isEnabled());
}

TEST_F(FormMyAccountTest, SavedLoginLogsInAtCreation)
{
    // The login is stored before the window exists; no edit is filled and no button is clicked, so
    // only the constructor can have started the login.
    ASSERT_TRUE(SaveSavedLogin({QStringLiteral("anna@example.org"), QStringLiteral("secret")}));
    auto w = makeWindow();
    ASSERT_TRUE(spinUntil([&] { return w->session().state().logged && !w->session().loginRunning(); }));
    EXPECT_EQ(w->welcomeLabel()->text(), QStringLiteral("Welcome : Anna Rossi"));
    EXPECT_EQ(w->session().state().code, QStringLiteral("321"));
}

TEST_F(FormMyAccountTest, BadSupportMessageMarksItsFields)
{
    auto w = makeWindow();
    w->show();
    w->ButtonOpenSupportClick();
    EXPECT_TRUE(w->contactPanel()->isVisible());
    w->ButtonSendMessageClick(); // every field empty
    EXPECT_EQ(testenv::notifier().infos.size(), 1);
    // contains() yields 0 or 1 for each label, so the sum is the number of labels marked red.
    int red = 0;
    for (QLabel *l : w->contactPanel()->findChildren<QLabel *>())
        red += l->styleSheet().contains(QStringLiteral("#FF0000"));
    EXPECT_EQ(red, 3); // name, e-mail and message; the WhatsApp number is optional
    EXPECT_TRUE(w->contactPanel()->isVisible());
    // The check happens before anything is sent: an incomplete message causes no request at all.
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
