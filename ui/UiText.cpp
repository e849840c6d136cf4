/*
 * Fetches interface texts as Qt strings and splits command texts at their first line feed.
 */
#include "ui/UiText.h"

#include "app/texts/Texts.h"

QString UiText(unsigned id)
{
    return ToQString(LoadText(id));
}

QString HelpTextOf(const QString& commandText)
{
    const qsizetype lineFeed = commandText.indexOf(u'\n');
    return lineFeed < 0 ? commandText : commandText.left(lineFeed);
}

QString TooltipOf(const QString& commandText)
{
    const qsizetype lineFeed = commandText.indexOf(u'\n');
    // For "Open a file\nOpen" the feed is at 11, so the tooltip starts at 12.
    return lineFeed < 0 ? commandText : commandText.mid(lineFeed + 1).trimmed();
}

QString WithPlainLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}
