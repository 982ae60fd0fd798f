/*
 * Stores single strings in an INI file and turns a grid's column layout into such strings and
 * back. Loading parses the entries of all columns before it applies one, so a bad entry cannot
 * leave half a layout on the grid. When loading fails, the layout is rebuilt from the grid's
 * present state and saved. Save and reset call each other; the test that column 0 has a layout is
 * what ends that exchange.
 */
#include "library/settings_config.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>

QString SettingsConfigFile()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath();
    return QDir(docs).filePath(QStringLiteral("settings.config"));
}

void WriteSettingsString(const QString &section, const QString &key, const QString &value)
{
    QSettings ini(SettingsConfigFile(), QSettings::IniFormat);
    ini.setValue(section + '/' + key, value);
    ini.sync();
}

QString ReadSettingsString(const QString &section, const QString &key, const QString &defaultValue)
{
    QSettings ini(SettingsConfigFile(), QSettings::IniFormat);
    const QVariant v = ini.value(section + '/' + key);
    // A stored empty string is a valid value and is returned as such; the default stands in for a
    // missing key.
    return v.isValid() ? v.toString() : defaultValue;
}

namespace {

int toIntOrZero(const QString &text)
{
    bool ok = false;
    // Read as 64 bits and then cut to 32, so a colour written unsigned as 4294967295 gives the
    // same bits as -1.
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? static_cast<int>(v) : 0;
}

bool toBool(const QString &text, bool *value)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // Any non-zero number counts as true, including the -1 that SaveProp writes. Text that is
    // neither a number nor a Boolean word leaves `value` unchanged.
    if (ok) {
        *value = n != 0;
        return true;
    }
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    return false;
}

QString columnKey(int i)
{
    return QStringLiteral("grid/column") + QString::number(i);
}

} // namespace

bool TColumnProp::LoadProp(const QString &prop)
{
    const QStringList f = prop.split('|');
    if (f.size() < 8)
        return false;
    // Visibility is parsed before a member is assigned, so a refused text leaves the object as it
    // was. Fields after the eighth are ignored.
    bool visible = false;
    if (!toBool(f[7], &visible))
        return false;
    Index = toIntOrZero(f[0]);
    Position = toIntOrZero(f[1]);
    Size = toIntOrZero(f[2]);
    Header = f[3];
    MemberName = f[4];
    BackColor = static_cast<quint32>(toIntOrZero(f[5]));
    ForeColor = static_cast<quint32>(toIntOrZero(f[6]));
    Visible = visible;
    return true;
}

QString TColumnProp::SaveProp() const
{
    // Colours go out signed: 0xFFFFFFFF is written as "-1" and LoadProp turns it back into the
    // same bits.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(Index)
        .arg(Position)
        .arg(Size)
        .arg(Header, MemberName)
        .arg(static_cast<qint32>(BackColor))
        .arg(static_cast<qint32>(ForeColor))
        .arg(Visible ? -1 : 0);
}

bool LoadGridLayout(GridLayoutTarget &grid)
{
    if (!QFileInfo::exists(SettingsConfigFile())) {
        ResetGridLayout(grid);
        return false;
    }
    QList<TColumnProp> props;
    {
        // The inner block closes this object before ResetGridLayout opens the file again.
        QSettings ini(SettingsConfigFile(), QSettings::IniFormat);
        for (int i = 0; i < grid.columnCount(); ++i) {
            const QVariant v = ini.value(columnKey(i));
            TColumnProp p;
            if (!v.isValid() || !p.LoadProp(v.toString())) {
                // Emptying the list makes the size test below fail, which leads to the reset.
                props.clear();
                break;
            }
            props << p;
        }
    }
    if (props.size() != grid.columnCount() || props.isEmpty()) {
        ResetGridLayout(grid);
        return false;
    }
    for (const TColumnProp &p : props)
        grid.attachColumnProp(p);
    return true;
}

void SaveGridLayout(GridLayoutTarget &grid)
{
    if (grid.columnCount() == 0 || !grid.columnProp(0)) {
        ResetGridLayout(grid);
        return;
    }
    QSettings ini(SettingsConfigFile(), QSettings::IniFormat);
    // A later column without a layout is skipped and keeps the entry it already has in the file.
    for (int i = 0; i < grid.columnCount(); ++i)
        if (const TColumnProp *p = grid.columnProp(i))
            ini.setValue(columnKey(i), p->SaveProp());
    ini.sync();
}

void ResetGridLayout(GridLayoutTarget &grid)
{
    {
        QSettings ini(SettingsConfigFile(), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("grid"));
        // Taken from the file rather than counted from the grid, so entries of columns that no
        // longer exist go too.
        const QStringList keys = ini.childKeys();
        for (const QString &k : keys)
            if (k.startsWith(QLatin1String("column")))
                ini.remove(k);
        ini.endGroup();
        ini.sync();
    }
    for (int i = 0; i < grid.columnCount(); ++i) {
        const GridColumnState c = grid.columnState(i);
        TColumnProp p;
        p.Index = i;
        p.Position = c.originalIndex;
        // Rounded to the nearest pixel: 80.5 becomes 81.
        p.Size = static_cast<int>(std::lround(c.width));
        p.Header = c.header;
        p.MemberName = c.memberName;
        p.BackColor = 0;
        p.ForeColor = grid.foreColor();
        p.Visible = c.visible;
        grid.attachColumnProp(p);
    }
    // If column 0 still has no layout after the loop, calling SaveGridLayout would come straight
    // back here.
    if (grid.columnCount() > 0 && grid.columnProp(0))
        SaveGridLayout(grid);
}
