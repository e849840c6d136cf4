#pragma once

#include "app/TagsmithDoc.h"

#include <functional>
#include <vector>

// A controller whose document work is scripted by the test, so that the job
// machinery and the front ends can be driven through every outcome.
class CScriptedDoc : public CTagsmithDoc {
public:
    std::function<bool(std::vector<TagOccurrence>&)> load = [](std::vector<TagOccurrence>&) { return true; };
    std::function<bool()> brand = [] { return true; };
    std::function<bool(std::vector<TagOccurrence>&)> fonts = [](std::vector<TagOccurrence>&) { return true; };
    // What the brand reports of the characters its fonts lacked.
    std::vector<FallbackUse> fallbackUses;
    // Shown the chooser of fallback fonts that the brand is given.
    std::function<void(const FallbackFontChooser&)> seeFallbackChooser = [](const FallbackFontChooser&) {};

private:
    // The scripts are copied before they run: a test may destroy this object
    // while one of them is still running on the worker.
    bool LoadAndSearch(std::vector<TagOccurrence>& results) override
    {
        const auto script = load;
        return script(results);
    }
    bool ReplaceAndSave(const FallbackFontChooser& fallbackFonts, std::vector<FallbackUse>& uses) override
    {
        const auto script = brand;
        const auto see = seeFallbackChooser;
        see(fallbackFonts);
        uses = fallbackUses;
        return script();
    }
    bool ReplaceFonts(std::vector<TagOccurrence>& results) override
    {
        const auto script = fonts;
        return script(results);
    }
};
