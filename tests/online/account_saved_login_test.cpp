// The saved login: round trip, the owner-only file mode, deletion, refusal of
// values that would not survive a reload, and the encoding of login values.

#include "online/account/saved_login.h"
#include "test_env.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Points the saved login at a subfolder that doesn't exist yet, so a save also has to work on a
// first run. The folder setting is global, so it is reset after each test.
class SavedLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testenv::emptyHomeFolder(QStringLiteral("saved-login/config"));
        // Stops the test here, because with an empty folder the path below would become "/sub" at
        // the root of the file system.
        ASSERT_FALSE(folder.isEmpty());
        SetSavedLoginFolder(folder + QStringLiteral("/sub"));
    }
    void TearDown() override { SetSavedLoginFolder(QString()); }
    QString folder;
};

mode_t modeOf(const QString &path)
{
    struct stat st {};
    // A missing file gives 0, which no test expects, so it fails the comparison instead of passing
    // unnoticed.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

TEST_F(SavedLoginTest, SaveLoadDeleteWithOwnerOnlyMode)
{
    EXPECT_FALSE(LoadSavedLogin().has_value());
    // The password mixes a letter outside ASCII with "|" and "&", which have a meaning in login
    // replies and requests but must be plain characters in the file.
    ASSERT_TRUE(SaveSavedLogin({QStringLiteral("anna@example.org"), QStringLiteral("p\xE0ss|w&rd")}));
    const QString path = SavedLoginFile();
    EXPECT_TRUE(path.startsWith(folder + QStringLiteral("/sub/")));
    EXPECT_EQ(modeOf(path), mode_t(0600));
    // The folder is private as well: with 0700 other users can't even list what is in it.
    EXPECT_EQ(modeOf(folder + QStringLiteral("/sub")), mode_t(0700));
    auto loaded = LoadSavedLogin();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->user, QStringLiteral("anna@example.org"));
    EXPECT_EQ(loaded->password, QStringLiteral("p\xE0ss|w&rd"));

    // A second save replaces the first and keeps the mode.
    ASSERT_TRUE(SaveSavedLogin({QStringLiteral("bob@example.org"), QStringLiteral("x")}));
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(LoadSavedLogin()->user, QStringLiteral("bob@example.org"));

    EXPECT_TRUE(DeleteSavedLogin());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(LoadSavedLogin().has_value());
    // Deleting when there is no file counts as success, so a log-out needn't check first.
    EXPECT_TRUE(DeleteSavedLogin());
}

TEST_F(SavedLoginTest, RefusedValuesLeaveTheSavedLoginAsItWas)
{
    ASSERT_TRUE(SaveSavedLogin({QStringLiteral("anna@example.org"), QStringLiteral("secret")}));
    const SavedLogin bad[] = {
        {QString(), QStringLiteral("secret")},
        {QStringLiteral("anna@example.org"), QString()},
        {QStringLiteral("anna@example.org\nroot"), QStringLiteral("secret")},
        {QStringLiteral("anna@example.org"), QStringLiteral("sec\rret")},
    };
    for (const SavedLogin &login : bad) {
        QString error;
        EXPECT_FALSE(SaveSavedLogin(login, &error)) << login.user.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // A refusal has to come before the file is touched, or the earlier login would be lost.
    EXPECT_EQ(LoadSavedLogin()->password, QStringLiteral("secret"));
}

TEST_F(SavedLoginTest, MalformedFilesAreNoLogin)
{
    const struct {
        const char *bytes;
        bool loads;
    } cases[] = {
        {"", false},
        {"only-a-user\n", false},
        {"\npassword\n", false},
        {"user\r\npass\r\n", true}, // a file written with CR LF line ends
        {"user\npass", true},
    };
    for (const auto &c : cases) {
        // A valid save first makes sure that the file exists and that each row starts from the
        // same state.
        ASSERT_TRUE(SaveSavedLogin({QStringLiteral("u"), QStringLiteral("p")}));
        QFile f(SavedLoginFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // Closing writes out the buffered bytes; loading before that could still see an empty
        // file.
        f.close();
        auto loaded = LoadSavedLogin();
        // Both lines must be there and not empty. The line break after the password is optional,
        // and a CR before the LF is not taken into the value.
        EXPECT_EQ(loaded.has_value(), c.loads) << c.bytes;
        if (loaded) {
            EXPECT_EQ(loaded->user, QStringLiteral("user"));
            EXPECT_EQ(loaded->password, QStringLiteral("pass"));
        }
    }
}

TEST(PercentEncodeValue, EncodesEverythingThatWouldChangeARequest)
{
    // Letters outside ASCII are encoded byte by byte from their UTF-8 form, so "è" becomes %C3%A8.
    // A blank becomes %20, not "+", and "%" itself becomes %25, so that text which looks encoded
    // survives decoding.
    const struct {
        QString in;
        const char *out;
    } cases[] = {
        {QStringLiteral("a+b@c.org"), "a%2Bb%40c.org"},
        {QStringLiteral("p&w=1#x?y"), "p%26w%3D1%23x%3Fy"},
        {QStringLiteral("with space/slash"), "with%20space%2Fslash"},
        {QStringLiteral("caf\u00e8"), "caf%C3%A8"},
        {QStringLiteral("A-z_0.9~"), "A-z_0.9~"},
        {QStringLiteral("100%"), "100%25"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PercentEncodeValue(c.in), QString::fromLatin1(c.out)) << c.in.toStdString();
}

} // namespace
