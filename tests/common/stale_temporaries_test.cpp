// The start-up sweep of temporaries left by a killed writer: only the shapes
// the program's writers give their temporaries, only files written before the
// process started, never a user's file that merely looks alike.

#include "common/log.h"
#include "common/options.h"
#include "common/stale_temporaries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

const TemporaryNameRule kRule{QString(),
                              {QStringLiteral(".ini"), QStringLiteral(".vls"), QStringLiteral(".VLMDB")},
                              {QStringLiteral(".VLMDB")}};

struct NameCase {
    const char *name;
    bool own;
};

QStringList logged;

void writeFile(const QString &path, const QDateTime &modified)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush(); // a later flush would stamp the file again
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

TEST(StaleTemporaries, OnlyTheWritersOwnShapesAreTemporaries)
{
    const NameCase cases[] = {
        {"vlopt.ini.aBcDeF", true},
        {"Song name.kar.vls.QwErTy", true},
        {"Song name.kar_03.vls.ZZZZZZ", true},
        {"VONLIRA.VLMDB.tmp-0123456789ab", true},
        {"VONLIRA.VLMDB.XyZaBc", true},
        {"vlopt.ini", false},                      // the target itself
        {"vlopt.ini.bad", false},                  // kept on purpose by the options reader
        {"vlopt.ini.abc12d", false},               // digits are not in the writer's alphabet
        {"vlopt.ini.aBcDeFg", false},              // seven letters
        {".ini.aBcDeF", false},                    // no target name before the ending
        {"notes.txt.aBcDeF", false},               // a target this folder's writers do not save
        {"VONLIRA.VLMDB.tmp-0123456789AB", false}, // the database writes lower-case digits
        {"VONLIRA.VLMDB.tmp-0123456789a", false},
        {"VONLIRA.VLMDB-journal", false}, // SQLite's own, it rolls it back itself
        {"song.vls.tmp-0123456789ab", false},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(IsOwnTemporaryName(kRule, QString::fromUtf8(c.name)), c.own) << c.name;
}

TEST(StaleTemporaries, TheNamesQtGivesTheSavesTemporariesAreRecognised)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QSaveFile draws its temporary's name like this template does.
    for (int i = 0; i < 20; ++i) {
        QTemporaryFile made(dir.filePath(QStringLiteral("vlopt.ini.XXXXXX")));
        ASSERT_TRUE(made.open());
        EXPECT_TRUE(IsOwnTemporaryName(kRule, QFileInfo(made.fileName()).fileName()))
            << made.fileName().toStdString();
    }
}

TEST(StaleTemporaries, OnlyFilesWrittenBeforeTheStartAreRemovedAndEachIsLogged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const QDateTime before = start.addSecs(-3600);
    const QDateTime after = start.addSecs(5);
    writeFile(dir.filePath(QStringLiteral("vlopt.ini.oldTMP")), before);
    writeFile(dir.filePath(QStringLiteral("VONLIRA.VLMDB.tmp-00000000beef")), before);
    writeFile(dir.filePath(QStringLiteral("vlopt.ini.newTMP")), after); // a save of this run
    writeFile(dir.filePath(QStringLiteral("vlopt.ini.bad")), before);
    writeFile(dir.filePath(QStringLiteral("vlopt.ini")), before);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ini.aBcDeF")));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("vlopt.ini")), dir.filePath(QStringLiteral("a.ini.LinkED"))));

    TemporaryNameRule rule = kRule;
    rule.folder = dir.path();
    LOG_ON = true;
    logged.clear();
    SetLogSink([](const QString &line) { logged << line; });
    const QStringList removed = SweepStaleTemporaries({rule}, start);
    SetLogSink(nullptr);
    LOG_ON = false;

    const QStringList expected{dir.filePath(QStringLiteral("VONLIRA.VLMDB.tmp-00000000beef")),
                               dir.filePath(QStringLiteral("vlopt.ini.oldTMP"))};
    EXPECT_EQ(removed, expected);
    for (const QString &path : expected) {
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(logged.filter(path).size(), 1) << path.toStdString();
    }
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList{QStringLiteral("a.ini.LinkED"), QStringLiteral("folder.ini.aBcDeF"),
                                 QStringLiteral("vlopt.ini"), QStringLiteral("vlopt.ini.bad"),
                                 QStringLiteral("vlopt.ini.newTMP")}));
}
