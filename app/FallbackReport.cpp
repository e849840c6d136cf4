/*
 * Turns the fallback records of a branded file into readable lines, and tells whether a value lost
 * characters. The log message reuses the same wording but fixes the language to English, whatever
 * the user sees.
 */
#include "app/FallbackReport.h"

#include "app/TagMap.h"
#include "app/platform/TextConv.h"
#include "app/texts/Texts.h"

namespace {

constexpr unsigned kTextDrawnInFallback = 163;
constexpr unsigned kTextLeftOut = 164;

} // namespace

std::vector<std::wstring> DescribeFallbackUses(const std::vector<FallbackUse>& uses,
                                               unsigned short languageId)
{
    std::vector<std::wstring> lines;
    for (const FallbackUse& use : uses) {
        // Named as the form and the -tag option name the field.
        std::wstring field;
        // Filled by the split but not used here.
        std::wstring defaultValue;
        CTagMap::SplitTagText(use.tag, field, defaultValue);
        std::wstring line;
        if (!use.fallbackCharacters.empty())
            line = FormatTextIn(languageId, kTextDrawnInFallback,
                                {field, use.fallbackCharacters, Utf8ToWide(use.fallbackFontName)});
        if (!use.missingCharacters.empty()) {
            // A use with both kinds of trouble gives one line of two parts; one with neither gives
            // no line, so the result can be shorter than the input.
            if (!line.empty())
                line += L' ';
            line += FormatTextIn(languageId, kTextLeftOut, {field, use.missingCharacters});
        }
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

bool AnyCharactersLeftOut(const std::vector<FallbackUse>& uses)
{
    for (const FallbackUse& use : uses) {
        if (!use.missingCharacters.empty())
            return true;
    }
    return false;
}

std::string FallbackLogMessage(const std::vector<FallbackUse>& uses)
{
    std::string message;
    for (const std::wstring& line : DescribeFallbackUses(uses, kLanguageEnglish)) {
        // The separator goes before each line but the first, so the message has no trailing
        // newline and stays empty when there is nothing to report.
        if (!message.empty())
            message += '\n';
        message += WideToUtf8(line);
    }
    return message;
}
