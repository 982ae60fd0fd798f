/*
 * Turns the text of a search reply into a list of results in two attempts. The first parses the
 * reply as JSON, picks one array and looks up the fields inside each of its elements. If that
 * leaves the list empty, a scanner walks the raw text from left to right and collects the same
 * fields in a fixed order. Both attempts hand their finds to addResult, which alone decides what
 * enters the list.
 */
#include "online/videos/search_reply.h"

#include "online/videos/video_code.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <deque>

namespace {

// Tests only that the key is present, whatever the type of its value. A "videoId" that is no
// string therefore still selects an array, but findString does not accept that value.
bool holdsKey(const QJsonValue &v, const QString &key, int depth = 0)
{
    // Limits the recursion, so that a deeply nested reply cannot use up the stack; anything deeper
    // counts as not found.
    if (depth > 64)
        return false;
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        if (o.contains(key))
            return true;
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (holdsKey(it.value(), key, depth + 1))
                return true;
        }
    } else if (v.isArray()) {
        for (const QJsonValue &e : v.toArray()) {
            if (holdsKey(e, key, depth + 1))
                return true;
        }
    }
    return false;
}

// The shallowest string value of `key` inside `root` (breadth first).
QString findString(const QJsonValue &root, const QString &key)
{
    std::deque<QJsonValue> queue{root};
    int visited = 0;
    // Limits the work on a very large element; once 100,000 values have been looked at, the key
    // counts as missing.
    while (!queue.empty() && visited++ < 100000) {
        const QJsonValue v = queue.front();
        queue.pop_front();
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            const QJsonValue hit = o.value(key);
            // A value of another type is no hit, but it is queued below with its siblings and
            // searched later: {"url":{"url":"a"}} gives "a".
            if (hit.isString())
                return hit.toString();
            // Children go to the back of the queue, so every value of one level is looked at
            // before the next level starts.
            for (auto it = o.begin(); it != o.end(); ++it)
                queue.push_back(it.value());
        } else if (v.isArray()) {
            for (const QJsonValue &e : v.toArray())
                queue.push_back(e);
        }
    }
    return QString();
}

// The first array (depth first) with an object element holding "videoId".
bool findResultArray(const QJsonValue &v, QJsonArray *out, int depth = 0)
{
    if (depth > 64)
        return false;
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (const QJsonValue &e : a) {
            // The elements are tested before the search goes deeper, so the outer array wins. In
            // [{"items":[{"videoId":"a"},{"videoId":"b"}]}] the outer array has one element and
            // gives one result, "a".
            if (e.isObject() && holdsKey(e, QStringLiteral("videoId"))) {
                *out = a;
                return true;
            }
        }
        // Reached when no object element holds the key, which leaves arrays nested directly in
        // this one to be searched.
        for (const QJsonValue &e : a) {
            if (findResultArray(e, out, depth + 1))
                return true;
        }
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (findResultArray(it.value(), out, depth + 1))
                return true;
        }
    }
    return false;
}

// Takes the result by value, so trimming leaves the caller's copy alone. The code is trimmed
// before it is checked, because a blank around it would make it invalid. A missing title,
// description or picture address does not drop a result.
void addResult(QList<VideoSearchResult> *results, VideoSearchResult r)
{
    r.id = r.id.trimmed();
    r.title = r.title.trimmed();
    r.desc = r.desc.trimmed();
    r.thumbUrl = r.thumbUrl.trimmed();
    if (IsValidVideoCode(r.id) && results->size() < kYtbMaxSearchResults)
        results->append(r);
}

QList<VideoSearchResult> parseJson(const QString &reply)
{
    QList<VideoSearchResult> out;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
    // Text that is not JSON gives a null document; the empty list then sends ParseYoutubeResults
    // on to the text search.
    if (doc.isNull())
        return out;
    const QJsonValue root = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    QJsonArray items;
    if (!findResultArray(root, &items))
        return out;
    for (const QJsonValue &e : items) {
        if (!e.isObject())
            continue;
        VideoSearchResult r;
        // Each field is searched from the top of the element, so the fields may sit in different
        // branches of it. A missing one comes back empty.
        r.id = findString(e, QStringLiteral("videoId"));
        r.title = findString(e, QStringLiteral("title"));
        r.desc = findString(e, QStringLiteral("description"));
        r.thumbUrl = findString(e, QStringLiteral("url"));
        addResult(&out, r);
        if (out.size() >= kYtbMaxSearchResults)
            break;
    }
    return out;
}

// ---- the text search --------------------------------------------------------

QString unescape(const QString &raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const QChar e = raw[++i];
        switch (e.unicode()) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'b':
        case 'f':
            break;
        case 'u': {
            bool ok = false;
            const ushort code = raw.mid(i + 1, 4).toUShort(&ok, 16);
            if (ok && i + 4 < raw.size()) {
                out += QChar(code);
                i += 4;
            } else {
                out += e;
            }
            break;
        }
        default: // \" \\ \/ and anything else: the character itself
            out += e;
        }
    }
    return out;
}

// Reads forward only: each successful call moves the position past what it consumed, so keys must
// be asked for in the order in which they stand in the reply. A failed seekKey or quotedValue
// leaves the position unchanged.
class TextScanner {
public:
    explicit TextScanner(const QString &text) : text_(text) {}

    // Moves past `"key"` and its colon; false when the key does not follow.
    bool seekKey(const QString &key)
    {
        const QString quoted = QLatin1Char('"') + key + QLatin1Char('"');
        qsizetype at = text_.indexOf(quoted, pos_);
        while (at >= 0) {
            qsizetype p = at + quoted.size();
            while (p < text_.size() && text_[p].isSpace())
                ++p;
            // The same quoted word can also be a value. In "kind":"title","title":"x" the first
            // "title" has no colon after it and is passed over.
            if (p < text_.size() && text_[p] == ':') {
                pos_ = p + 1;
                return true;
            }
            at = text_.indexOf(quoted, at + 1);
        }
        return false;
    }

    // The raw text up to the next ",", from the current position.
    QString rawUntilComma()
    {
        const qsizetype end = text_.indexOf(',', pos_);
        const QString v = end < 0 ? text_.mid(pos_) : text_.mid(pos_, end - pos_);
        pos_ = end < 0 ? text_.size() : end;
        return v;
    }

    // A quoted value. With `loose`, a quote ends the value only when a
    // separator (",", "}", "]" or the end) follows it, so that an unescaped
    // quote inside a title stays in the title.
    bool quotedValue(bool loose, QString *value)
    {
        qsizetype p = pos_;
        while (p < text_.size() && text_[p].isSpace())
            ++p;
        if (p >= text_.size() || text_[p] != '"')
            return false;
        const qsizetype start = ++p;
        for (; p < text_.size(); ++p) {
            // Skips the escaped character too, so \" does not end the value; unescape resolves it
            // later.
            if (text_[p] == '\\') {
                ++p;
                continue;
            }
            if (text_[p] != '"')
                continue;
            if (loose) {
                qsizetype n = p + 1;
                while (n < text_.size() && text_[n].isSpace())
                    ++n;
                // In "The "Best" song", the quotes around Best are followed by "B" and by "s", so
                // they stay in the title; the last one is followed by a comma and ends it.
                if (n < text_.size() && text_[n] != ',' && text_[n] != '}' && text_[n] != ']')
                    continue;
            }
            *value = unescape(text_.mid(start, p - start));
            pos_ = p + 1;
            return true;
        }
        return false;
    }

private:
    // A reference and not a copy, so the text must outlive the scanner.
    const QString &text_;
    qsizetype pos_ = 0;
};

// Returns true once "totalResults" has been read, even if no entry follows; this is how an empty
// search differs from an unreadable reply.
bool parseText(const QString &reply, QList<VideoSearchResult> *out)
{
    TextScanner scan(reply);
    if (!scan.seekKey(QStringLiteral("totalResults")))
        return false;
    bool ok = false;
    int count = scan.rawUntilComma().trimmed().toInt(&ok);
    // The raw text runs to the next comma, so anything else before that comma, such as a closing
    // brace, makes the number unreadable.
    if (!ok || count < 0)
        return false;
    count = qMin(count, kYtbMaxSearchResults);
    for (int i = 0; i < count; ++i) {
        VideoSearchResult r;
        // The four keys must follow in this order within each entry. A missing key or a value
        // without quotes ends the loop, and the half-read entry is dropped. An entry with an
        // invalid code still uses up one of the count turns.
        if (!scan.seekKey(QStringLiteral("videoId")) || !scan.quotedValue(false, &r.id))
            break;
        if (!scan.seekKey(QStringLiteral("title")) || !scan.quotedValue(true, &r.title))
            break;
        if (!scan.seekKey(QStringLiteral("description")) || !scan.quotedValue(true, &r.desc))
            break;
        if (!scan.seekKey(QStringLiteral("url")) || !scan.quotedValue(true, &r.thumbUrl))
            break;
        addResult(out, r);
    }
    return true;
}

} // namespace

bool ParseYoutubeResults(const QString &reply, QList<VideoSearchResult> *results)
{
    // Earlier results must not survive a failed call, and parseText appends to this list.
    results->clear();
    *results = parseJson(reply);
    if (!results->isEmpty())
        return true;
    return parseText(reply, results);
}
