#pragma once
// Many short strings decoded into a few shared blocks, for loads that make
// hundreds of thousands of them at once. Each string points into a block
// and holds a reference to it: making one allocates nothing, copying one
// touches only its block's count (a few blocks, always in the processor's
// cache, instead of one heap object per string), and a block is freed with
// the last string that points into it. A string changed later detaches and
// copies its text first, like any shared QString.
//
// Thread: one thread builds; the strings it hands out are ordinary QStrings.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

class SharedTextBlocks {
public:
    // `blockChars`: the room of one block in UTF-16 units; texts longer
    // than a quarter of it get their own allocation. A string kept after
    // the others of its block are gone keeps the whole block: 64 KB.
    explicit SharedTextBlocks(qsizetype blockChars = 32 * 1024);

    // The UTF-8 text as a QString, as QString::fromUtf8 decodes it: a null
    // view gives a null string, an empty one an empty string.
    QString fromUtf8(QByteArrayView utf8);

private:
    void startBlock();
    // Decodes any UTF-8 text to `out` with Qt's decoder; its length in
    // UTF-16 units.
    qsizetype decode(QByteArrayView utf8, char16_t *out);

    qsizetype blockChars_;
    QString block_;
    char16_t *base_ = nullptr;
    qsizetype used_ = 0;
    QStringDecoder decoder_;
};
