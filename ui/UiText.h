#pragma once

#include <QString>

#include <string>

// Interface texts for Qt widgets: the app's wide strings and its string table
// in the current language.
inline QString ToQString(const std::wstring& text)
{
    return QString::fromStdWString(text);
}
inline std::wstring FromQString(const QString& text)
{
    return text.toStdWString();
}

// The string with that number in the current language (English when missing).
QString UiText(unsigned id);

// The part of a command's text before its first line feed (the status bar's
// help text) and the part after it (the tooltip); a text without a line feed
// serves as both.
QString HelpTextOf(const QString& commandText);
QString TooltipOf(const QString& commandText);

// A text of the string table with its CR LF line breaks as plain line feeds.
QString WithPlainLineBreaks(QString text);
