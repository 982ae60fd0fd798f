// The web-view module's loader: a folder without the module, a file that is
// not a loadable module, and a folder in the module's place all leave the
// program without online videos, saying why, and are not tried again.

#include "online/player/web_view_module.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct BadModuleCase {
    const char *name;
    void (*make)(const QString &path); // what is put where the module belongs
    WebViewModule::State expected;
};

void nothing(const QString &) {}

void textFile(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a shared library\n");
}

void folder(const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(path));
}

class WebViewModuleTest : public ::testing::TestWithParam<BadModuleCase> {};

TEST_P(WebViewModuleTest, NoViewsAndTheReasonNamesTheModule)
{
    const QString dir = testenv::emptyHomeFolder(QStringLiteral("webview_%1").arg(GetParam().name));
    WebViewModule module(dir);
    GetParam().make(module.path());
    EXPECT_EQ(module.state(), WebViewModule::State::NotLoaded);
    EXPECT_TRUE(module.problem().isEmpty());

    EXPECT_EQ(module.factory(), nullptr);
    EXPECT_EQ(module.state(), GetParam().expected);
    EXPECT_TRUE(module.problem().contains(WebViewModule::fileName())) << qPrintable(module.problem());

    // Not tried again: the reason stays as it was.
    const QString problem = module.problem();
    EXPECT_EQ(module.factory(), nullptr);
    EXPECT_EQ(module.problem(), problem);
}

INSTANTIATE_TEST_SUITE_P(BadModules, WebViewModuleTest,
                         ::testing::Values(BadModuleCase{"absent", nothing, WebViewModule::State::Absent},
                                           BadModuleCase{"text", textFile, WebViewModule::State::Invalid},
                                           BadModuleCase{"folder", folder, WebViewModule::State::Absent}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
