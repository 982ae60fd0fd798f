// The loopback guard the tests run under: every form of a loopback address
// the system reads passes, and nothing else does.

#include "online/http/http_job.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpLoopbackGuard, OnlyLoopbackHostsPass)
{
    const bool before = LoopbackOnly();
    SetLoopbackOnly(true);
    const struct {
        const char *url;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8080/a", true},
        {"http://127.255.0.9/a", true},
        {"http://localhost/a", true},
        {"http://LocalHost/a", true},
        {"http://[::1]:80/a", true},
        {"http://[::ffff:127.0.0.1]/a", true},
        {"https://127.1/a", true},
        {"http://128.0.0.1/a", false},
        {"http://10.0.0.1/a", false},
        {"http://[::2]/a", false},
        {"http://[::ffff:10.0.0.1]/a", false},
        {"http://127.0.0.1.example.com/a", false},
        {"http://localhost.example.com/a", false},
        {"http://example.com/a", false},
    };
    for (const auto &c : cases) {
        QString why;
        EXPECT_EQ(httpdetail::AddressAllowed(QUrl(QString::fromLatin1(c.url)), &why), c.allowed) << c.url;
        EXPECT_EQ(why.isEmpty(), c.allowed) << c.url;
    }
    SetLoopbackOnly(before);
}

} // namespace
