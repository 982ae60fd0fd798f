/*
 * Keeps one lookup for the whole program in a function-local static, which is built at its first
 * use.
 */
#include "common/texts.h"

namespace {
TextLookup &lookup()
{
    static TextLookup l;
    return l;
}
} // namespace

void SetTextLookup(TextLookup l)
{
    lookup() = std::move(l);
}

QString LngText(const char *key, const char *english)
{
    if (lookup()) {
        QString t = lookup()(key);
        if (!t.isEmpty())
            return t;
    }
    return QString::fromUtf8(english);
}
