#pragma once
// A data folder of its own, a clean player state, a lyric model of the
// test's own, and small file helpers for the song text format tests; the
// lyric model's lines.

#include "common/paths.h"
#include "common/player_state.h"
#include "karaoke/lyric_model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Bytes written as hexadecimal digits.
inline QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// A 32-bit big-endian number.
inline QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// The first `count` lines of a lyric model.
inline QStringList lyricLines(const LyricModel &model, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << model.LineTexts[i];
    return out;
}

class TextFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        SetupDataPaths(false, root.path());
        ASSERT_TRUE(CreateDataFolders(false));
        ResetPlayerState();
    }
    void TearDown() override
    {
        ResetPlayerState();
        ResetDataPaths();
    }
    QString path(const QString &name) const { return root.filePath(name); }
    QString write(const QString &name, const QByteArray &bytes) const { return writeTo(path(name), bytes); }
    static QString writeTo(const QString &p, const QByteArray &bytes)
    {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << p.toStdString();
        f.write(bytes);
        return p;
    }
    static QByteArray read(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Lines 0 to `count` of the test's lyric model.
    QStringList lines(int count) const { return lyricLines(model, count + 1); }

    QTemporaryDir root;
    // The model the loaders under test fill; each test starts with an empty one.
    LyricModel model;
};
