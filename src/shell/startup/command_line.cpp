/*
 * Turns the argument list into a CommandLine and, as a separate step, copies it into the program's
 * globals. ParseCommandLine() sets none of them and reports a missing or bad port in `error`, with
 * `embedded` already set, so the caller has to look at `error` before going on.
 */
#include "shell/startup/command_line.h"

#include "common/options.h"
#include "common/texts.h"

#include <algorithm>

bool NoMidiMode = false;
CommandLine StartupCommandLine;

bool ParsePort(const QString &text, quint16 &port)
{
    // Five digits give 99999 at most, so the sum below cannot overflow an int. Leading zeros count
    // too: "000080" is refused.
    if (text.isEmpty() || text.size() > 5)
        return false;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    // Written only on success, so after a refused text the caller's value is unchanged and cl.port
    // stays 0.
    port = static_cast<quint16>(value);
    return true;
}

CommandLine ParseCommandLine(const QStringList &arguments)
{
    CommandLine cl;
    cl.arguments = arguments;
    if (arguments.isEmpty())
        return cl;
    const QString &first = arguments.first();
    if (first == QLatin1String(kEmbeddedSwitch)) {
        cl.embedded = true;
    } else if (first == QLatin1String(kEmbeddedNoMidiSwitch)) {
        cl.embedded = true;
        cl.noMidi = true;
    } else {
        // The switches must match exactly, so a misspelt one ends up here as the file name.
        cl.fileName = first;
        cl.ignored = arguments.mid(1);
        return cl;
    }
    // For a switch without a port mid(2) is simply empty, so this can come before the size check.
    cl.ignored = arguments.mid(2);
    if (arguments.size() < 2) {
        cl.error =
            LngText("LngPortMissing", "The karaoke-screen mode needs the host's port as second argument");
    } else if (!ParsePort(arguments.at(1), cl.port)) {
        cl.error = LngText("LngPortInvalid", "The port must be a whole number from 1 to 65535, not \"%1\"")
                       .arg(arguments.at(1));
    }
    return cl;
}

QString IgnoredArgumentsText(const QStringList &ignored)
{
    constexpr qsizetype kNamed = 5;
    if (ignored.isEmpty())
        return QString();
    QStringList named;
    // first() needs a count within the list, hence the min. Seven arguments give five quoted names
    // and then "and 2 more".
    for (const QString &argument : ignored.first(std::min(kNamed, ignored.size())))
        named << QLatin1Char('"') + argument + QLatin1Char('"');
    QString text = LngText("LngArgumentsIgnored", "Ignored arguments: %1").arg(named.join(QLatin1Char(' ')));
    if (ignored.size() > kNamed)
        text +=
            QLatin1Char(' ') + LngText("LngArgumentsIgnoredMore", "and %1 more").arg(ignored.size() - kNamed);
    return text;
}

void ApplyCommandLine(const CommandLine &commandLine)
{
    StartupCommandLine = commandLine;
    EmbeddedMode = commandLine.embedded;
    NoMidiMode = commandLine.noMidi;
}
