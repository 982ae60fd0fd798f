// Service addresses come from the environment or the data folder's file.

#include "online/web_config.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Loads service addresses from a data folder and the environment, then checks the URLs built from
// them, including the empty result when no address is set.
TEST(WebConfig, NotConfiguredWithoutAddresses)
{
    // An address set in the shell that runs the tests would otherwise count as configured.
    unsetenv("VONLIRA_SERVICE_URL");
    const WebConfig c = WebConfig::load(testenv::privateHome());
    EXPECT_FALSE(c.isConfigured());
    EXPECT_TRUE(c.serviceUrl("wu001.php").isEmpty());
    EXPECT_EQ(ServiceNotConfiguredText(), "The online service is not configured.");
}

TEST(WebConfig, FileAndEnvironment)
{
    const QString dir = testenv::privateHome();
    QFile f(QDir(dir).filePath("webservice.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"service":"http://127.0.0.1:8080/api","service2":"http://127.0.0.1:8081",)"
            R"("thumbnails":"http://127.0.0.1:8082"})");
    // Closing flushes the text to disk; load opens the file by its path and could otherwise find
    // it empty.
    f.close();

    WebConfig c = WebConfig::load(dir);
    ASSERT_TRUE(c.isConfigured());
    EXPECT_EQ(c.serviceUrl("wu001.php?action=get_syncro_gb").toString(),
              "http://127.0.0.1:8080/api/wu001.php?action=get_syncro_gb");
    // Pages keep the host, port and path of the service but use https, although the configured
    // address says http.
    EXPECT_EQ(c.pageUrl("news.php?news=245").toString(), "https://127.0.0.1:8080/api/news.php?news=245");
    EXPECT_EQ(c.secondServiceUrl("vlversfr.php").toString(), "http://127.0.0.1:8081/vlversfr.php");
    EXPECT_EQ(c.thumbnailUrl("abc").toString(), "http://127.0.0.1:8082/vi/abc/default.jpg");

    // The environment wins over the file.
    setenv("VONLIRA_SERVICE_URL", "http://127.0.0.1:9000/", 1);
    c = WebConfig::load(dir);
    unsetenv("VONLIRA_SERVICE_URL");
    // The base ends with a slash and the path starts with one, yet only one is left between them.
    EXPECT_EQ(c.serviceUrl("/x").toString(), "http://127.0.0.1:9000/x");
}

} // namespace
