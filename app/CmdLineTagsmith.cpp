#include "app/CmdLineTagsmith.h"

#include "app/FallbackReport.h"
#include "app/FontChoice.h"
#include "app/ParallelFiles.h"
#include "app/TagsmithDoc.h"
#include "app/platform/Console.h"
#include "app/platform/FolderEnum.h"
#include "app/texts/Texts.h"

#include <string_view>

namespace {

constexpr unsigned kTextUsage = 149;
constexpr unsigned kTextLoading = 150;
constexpr unsigned kTextSaving = 151;
constexpr unsigned kTextRequiredField = 152;

// Appends the files of a folder walk in the order it brands them: each
// folder's entries as the file system lists them, a sub-folder's files
// where the sub-folder is listed. A folder that cannot be read adds none.
void CollectFolderFiles(const std::wstring& folder, bool recursive, std::vector<std::wstring>& files)
{
    std::wstring base = folder;
    if (base.empty() || base.back() != L'/')
        base += L'/';
    std::vector<FolderEntry> entries;
    if (!EnumerateFolder(base, entries))
        return;
    for (const FolderEntry& entry : entries) {
        switch (entry.kind) {
        case FolderEntryKind::Directory:
            if (recursive && entry.name != L"." && entry.name != L"..")
                CollectFolderFiles(base + entry.name, true, files);
            break;
        case FolderEntryKind::DirectoryLink: // never followed: a link may lead back up the tree
        case FolderEntryKind::Other:         // a pipe or device would block the load
            break;
        case FolderEntryKind::File:
            files.push_back(base + entry.name);
            break;
        }
    }
}

bool EqualsIgnoringCase(std::wstring_view word, std::wstring_view lowerCase)
{
    if (word.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const wchar_t c = (word[i] >= L'A' && word[i] <= L'Z') ? word[i] - L'A' + L'a' : word[i];
        if (c != lowerCase[i])
            return false;
    }
    return true;
}

} // namespace

void CCmdLineTagsmith::Print(const std::wstring& text) const
{
    // A file of a folder walk that runs beside others prints into its own
    // report, written out in walk order.
    if (!PrintToFileReport(text))
        WriteConsoleText(m_out, text);
}

bool CCmdLineTagsmith::Parse(const wchar_t* const* argv, int argc)
{
    // The pending pair outlives each "-new": a later "-new" reuses the last
    // tag text.
    TagPair pending;
    for (int i = 1; i < argc - 1; i += 2) {
        const std::wstring_view word = argv[i];
        const wchar_t* value = argv[i + 1];
        if (word.size() < 2 || (word[0] != L'-' && word[0] != L'/'))
            return false;
        const std::wstring_view name = word.substr(1);
        // Ahead of the folder option, which any word beginning with a
        // lower-case "f" would be: "-font" is the one such word it gives up.
        if (EqualsIgnoringCase(name, L"font")) {
            m_fontName = value;
        } else if (name[0] == L'f') {
            m_folder = value;
            if (name.size() > 1 && name[1] == L's')
                m_recursive = true;
        } else if (EqualsIgnoringCase(name, L"pdf")) {
            m_pdfFile = value;
        } else if (EqualsIgnoringCase(name, L"out")) {
            m_outputFile = value;
        } else if (EqualsIgnoringCase(name, L"tag")) {
            pending.tag = value;
        } else if (EqualsIgnoringCase(name, L"new")) {
            pending.newValue = value;
            m_pairs.push_back(pending);
        } else if (EqualsIgnoringCase(name, L"ttf")) {
            m_trueTypeFile = value;
        }
    }
    // A font to limit the replacement to means nothing without the font to
    // replace it with.
    if (m_fontName && !m_trueTypeFile)
        return false;
    return (!m_folder.empty() || !m_pdfFile.empty()) && !m_pairs.empty();
}

int CCmdLineTagsmith::Run()
{
    if (!m_folder.empty()) {
        m_exitCode = BrandFolder(m_folder, m_recursive) ? 0 : -1;
    } else if (!m_pdfFile.empty()) {
        m_exitCode = BrandFile(m_pdfFile, m_outputFile.empty() ? m_pdfFile : m_outputFile) ? 0 : -1;
    } else {
        ShowUsage();
        m_exitCode = -1;
    }
    return m_exitCode;
}

void CCmdLineTagsmith::ShowUsage()
{
    Print(LoadText(kTextUsage));
}

void CCmdLineTagsmith::Finish()
{
    // Nothing is printed: "Press ENTER to return to console." belongs to a
    // Windows console opened for the program, while a terminal here is the
    // user's own and waits for nothing.
}

bool CCmdLineTagsmith::BrandFolder(const std::wstring& folder, bool recursive)
{
    // The whole tree is listed first: saving files in place (and the hidden
    // temporaries of file systems without unnamed files) must not feed new
    // entries into the walk.
    std::vector<std::wstring> files;
    CollectFolderFiles(folder, recursive, files);

    // Each file's font job converts the one -ttf font to the same metrics
    // file, and a failed job takes back a file it made: two at once would
    // meet over it. With -ttf the files go one at a time.
    const unsigned inFlight = m_trueTypeFile ? 1 : FilesInFlight();
    return RunFilesInOrder(
        files, inFlight, [this](const std::wstring& file) { return BrandFile(file, {}); }, m_out);
}

bool CCmdLineTagsmith::MatchFieldValues(const std::vector<TagField>& fields,
                                        const std::vector<TagPair>& pairs, std::vector<std::wstring>& values,
                                        std::wstring& missingField)
{
    values.clear();
    for (const TagField& field : fields) {
        const TagPair* match = nullptr;
        for (const TagPair& pair : pairs) {
            if (pair.tag == field.name) {
                match = &pair;
                break;
            }
        }
        if (match != nullptr) {
            values.push_back(match->newValue);
        } else if (!field.defaultValue.empty()) {
            values.push_back(field.defaultValue);
        } else {
            missingField = field.name;
            return false;
        }
    }
    return true;
}

std::unique_ptr<CTagsmithDoc> CCmdLineTagsmith::MakeController() const
{
    return std::make_unique<CTagsmithDoc>();
}

bool CCmdLineTagsmith::BrandFile(const std::wstring& input, const std::wstring& output)
{
    const std::unique_ptr<CTagsmithDoc> controller = MakeController();
    CTagsmithDoc& doc = *controller;

    Print(FormatText(kTextLoading, input));
    doc.StartLoad(input);
    // One dot per full interval the job runs; its end is seen at once.
    while (doc.WaitWhileState(JobState::Loading, kPollInterval))
        Print(L".");
    Print(L"\n");
    if (doc.GetState() != JobState::Loaded) {
        Print(doc.GetErrorText() + L"\n");
        return false;
    }

    std::vector<TagField> fields;
    doc.GetFields(fields);
    std::vector<std::wstring> values;
    std::wstring missingField;
    if (!MatchFieldValues(fields, m_pairs, values, missingField)) {
        Print(FormatText(kTextRequiredField, missingField));
        return false;
    }

    const std::wstring& target = output.empty() ? input : output;
    Print(FormatText(kTextSaving, target));
    // The font job is part of making the branded file: its dots join the
    // saving line, and its failure is reported as a failed save.
    if (m_trueTypeFile) {
        const CFontChoice fonts = m_fontName ? CFontChoice::ShownAs(*m_fontName) : CFontChoice::Any();
        // The metrics file stays beside the font (or in the cache folder)
        // for the next run, as the window leaves it unless asked not to.
        doc.StartFontReplacement(*m_trueTypeFile, fonts, false);
        while (doc.WaitWhileBusy(kPollInterval))
            Print(L".");
        if (doc.GetState() != JobState::Loaded) {
            Print(L"\n" + doc.GetErrorText() + L"\n");
            return false;
        }
        // The fields come from the search after the replacement.
        doc.GetFields(fields);
        if (!MatchFieldValues(fields, m_pairs, values, missingField)) {
            Print(L"\n" + FormatText(kTextRequiredField, missingField));
            return false;
        }
    }
    doc.SetReady();
    doc.StartBrand(target, values);
    while (doc.WaitWhileState(JobState::Branding, kPollInterval))
        Print(L".");
    Print(L"\n");
    if (doc.GetState() != JobState::Idle) {
        Print(doc.GetErrorText() + L"\n");
        return false;
    }
    const std::vector<FallbackUse> fallbackUses = doc.GetFallbackUses();
    for (const std::wstring& line : DescribeFallbackUses(fallbackUses, GetLanguageId()))
        Print(line + L"\n");
    // Drawn in another font the value is still what was asked for; with
    // characters left out it is not, and the file counts as failed although
    // it was written.
    return !AnyCharactersLeftOut(fallbackUses);
}
