/*
 * Sets up a song library, a local HTTP server and an online area on disk, so that upload and
 * download run as they would against the service. SetUp points the export setup at the server and
 * takes the sync id from the account code, which also names the folder of the account in the area.
 * Tests add songs with addSong, upload them with exportNow and then look at the files on disk or
 * at the requests the server recorded.
 */
#pragma once
// A song library with song files, the local test server with an online
// area on disk, and an export setup pointing at it.

#include "../library/interchange_file_fixture.h"
#include "http_test_util.h"
#include "local_http_server.h"
#include "online/sync/web_download.h"
#include "online/sync/web_export.h"
#include "online/sync/web_sync_text.h"

#include <QCryptographicHash>
#include <QThread>

#include <memory>

class SyncTest : public InterchangeTest {
protected:
    void SetUp() override
    {
        InterchangeTest::SetUp();
        SetLoopbackOnly(true);
        ASSERT_TRUE(server.isListening());
        areaRoot = testenv::emptyHomeFolder("online-area");
        area = std::make_unique<LocalOnlineArea>(server, areaRoot);
        area->setAccount(kUser, kPassword, kCode);
        // The address comes from the running server, so this has to follow the check that it is
        // listening.
        setup.config.setService(server.url());
        setup.account = {kUser, kPassword};
        setup.exportFolder = TempFolder + "/web_export";
        setup.syncFolder = songs;
        // Waits are recorded instead of slept, so retries cost no time and a test can check their
        // number and length.
        setup.wait = [this](int ms) { waits << ms; };
        syncId = WebSyncIdFromCode(kCode);
    }

    WebExportResult exportNow(int fileCount = -1)
    {
        // A negative count means the real number of rows. A test can pass another, such as 50001,
        // to reach a limit without that many songs.
        const int count = fileCount < 0 ? scalar("SELECT COUNT(*) FROM SONGS").toInt() : fileCount;
        WebExportResult r;
        httptest::onWorker([&] { r = WebExportDatabase(setup, false, count, state); });
        return r;
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static QString md5(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        // Capitals matter to callers that compare the text; a file that cannot be opened gives an
        // empty text.
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex().toUpper();
    }

    // A song row of list `list` whose file is songs/<folder>/<name>, made
    // with `bytes`.
    void addSong(int list, const QString &title, const QString &file, const QString &mime,
                 const QByteArray &bytes = "song", const QVariantMap &more = {})
    {
        const QString path = songs + '/' + file;
        // Null bytes leave the file unwritten, while empty but not null bytes make an empty file.
        if (!bytes.isNull())
            writeFile(path, bytes);
        QVariantMap row{{"ID_SONGLIST", list}, {"TITLE", title}, {"FILENAME", path}, {"MIME", mime}};
        // insert replaces an existing key, so more can also override the four standard columns.
        for (auto it = more.begin(); it != more.end(); ++it)
            row.insert(it.key(), it.value());
        insertRow(row);
    }

    // How many upload requests carried the file `name`.
    int uploadsOf(const QString &name) const
    {
        // Requests are counted, not stored files, so failed attempts count too. The file name
        // travels as Base64 in a header and is decoded before it is compared.
        int n = 0;
        for (const LocalHttpRequest &r : server.requests()) {
            if (QString::fromUtf8(QByteArray::fromBase64(r.header("upload_file_64"))) == name &&
                r.target.contains("action=upload"))
                ++n;
        }
        return n;
    }

    static constexpr char kUser[] = "singer@example.org";
    static constexpr char kPassword[] = "p&ss word";
    static constexpr char kCode[] = "123456";

    LocalHttpServer server;
    QString areaRoot;
    std::unique_ptr<LocalOnlineArea> area;
    WebExportSetup setup;
    WebExportState state;
    QString syncId;
    QList<int> waits;
};
