#include "app/TagsmithDoc.h"

#include "app/ConvertedMetrics.h"
#include "app/FallbackReport.h"
#include "app/platform/SystemFonts.h"
#include "app/platform/TextConv.h"
#include "app/texts/Texts.h"
#include "pdf/base/FreeMemory.h"
#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"
#include "pdf/search/FontReplacement.h"
#include "pdf/search/PdfReplacementRequest.h"
#include "pdf/search/PdfSearchRequest.h"
#include "pdf/search/TagBranding.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace {

constexpr unsigned kTextUntitled = 129;
constexpr unsigned kTextThreadFailed = 130;
constexpr unsigned kTextLoadError = 133;
constexpr unsigned kTextBrandError = 134;
constexpr unsigned kTextPasswordProtected = 146;

TagOccurrenceKind KindOf(const CPdfSearchResult& result)
{
    if (dynamic_cast<const CAnnotatedHyperlink*>(&result) != nullptr)
        return TagOccurrenceKind::LinkAnnotation;
    if (dynamic_cast<const CPlainTextHyperlink*>(&result) != nullptr)
        return TagOccurrenceKind::PlainTextUrl;
    return TagOccurrenceKind::PageText;
}

// The font job's file when there is one, so that a value set in the user's
// font keeps to it; otherwise an installed font of the tag font's look.
FallbackFontChooser ChooserPreferring(std::string fontJobFile)
{
    return [file = std::move(fontJobFile)](const FallbackFontStyle& style) {
        return file.empty() ? SystemFonts::FindFallbackFont(style) : file;
    };
}

// "PATH: REASON" for a file the library could not open, read or write,
// which the fixed message after it does not tell; empty for other errors
// and for no path at all (a font job started without a font). Called
// inside a catch block.
std::string FileFailureLine()
{
    try {
        throw;
    } catch (const PdfFileExcpt& e) {
        return e.GetPath().empty() ? std::string() : e.GetPath() + ": " + e.GetReason();
    } catch (...) {
        return {};
    }
}

// The user's message for the current exception: the file's failure, when it
// was one, on a line before the fixed text.
std::wstring ErrorTextWith(unsigned fixedText)
{
    const std::string fileLine = FileFailureLine();
    return fileLine.empty() ? LoadText(fixedText) : Utf8ToWide(fileLine) + L"\n" + LoadText(fixedText);
}

} // namespace

CTagsmithDoc::CTagsmithDoc() : m_log(CErrorLog::DefaultPath()) {}

CTagsmithDoc::~CTagsmithDoc()
{
    m_cancel.Set();
    m_worker.Join();
}

void CTagsmithDoc::AddListener(IMessageTarget* listener)
{
    std::lock_guard<CLock> lock(m_lock);
    if (listener != nullptr &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CTagsmithDoc::RemoveListener(IMessageTarget* listener)
{
    if (listener == nullptr)
        return;
    std::lock_guard<CLock> lock(m_lock);
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found == m_listeners.end())
        return;
    if (m_postingDepth > 0)
        *found = nullptr;
    else
        m_listeners.erase(found);
}

JobState CTagsmithDoc::GetState() const
{
    std::lock_guard<CLock> lock(m_lock);
    return m_state;
}

bool CTagsmithDoc::IsIdleForInput() const
{
    std::lock_guard<CLock> lock(m_lock);
    return !IsBusy();
}

bool CTagsmithDoc::IsBusy() const
{
    return m_state == JobState::Loading || m_state == JobState::Branding || m_fontJobRunning;
}

bool CTagsmithDoc::WaitWhileState(JobState state, std::chrono::milliseconds timeout) const
{
    std::unique_lock<CLock> lock(m_lock);
    return !m_stateChanged.wait_for(lock, timeout, [&] { return m_state != state; });
}

bool CTagsmithDoc::WaitWhileBusy(std::chrono::milliseconds timeout) const
{
    // Every job ends by storing a state, which notifies.
    std::unique_lock<CLock> lock(m_lock);
    return !m_stateChanged.wait_for(lock, timeout, [&] { return !IsBusy(); });
}

std::wstring CTagsmithDoc::GetErrorText() const
{
    std::lock_guard<CLock> lock(m_lock);
    return m_errorText;
}

std::wstring CTagsmithDoc::GetDocumentTitle() const
{
    std::lock_guard<CLock> lock(m_lock);
    return m_documentPath.empty() ? LoadText(kTextUntitled) : Utf8ToWide(m_documentPath);
}

void CTagsmithDoc::Cancel()
{
    m_cancel.Set();
}

void CTagsmithDoc::CancelAndWait()
{
    std::lock_guard<std::mutex> starting(m_jobStart);
    m_cancel.Set();
    // Every worker stores its final state before it ends.
    m_worker.Join();
}

bool CTagsmithDoc::StartWorker(void (CTagsmithDoc::*entry)())
{
    // Reset between the old worker's end and the new one's start, so that the
    // new job cannot miss a cancel issued while it runs.
    m_worker.Join();
    m_cancel.Reset();
    m_lastPercentPosted = -1;
    return m_worker.Start([this, entry] { (this->*entry)(); });
}

void CTagsmithDoc::StoreState(JobState state)
{
    m_state = state;
    m_stateChanged.notify_all();
    PostToListeners(WM_JOB_STATE, 0, 0);
}

void CTagsmithDoc::PostToListeners(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // By index: a listener's Post may add or remove listeners.
    ++m_postingDepth;
    for (std::size_t i = 0; i < m_listeners.size(); ++i) {
        if (m_listeners[i] != nullptr)
            m_listeners[i]->Post({message, wParam, lParam});
    }
    if (--m_postingDepth == 0)
        std::erase(m_listeners, nullptr);
}

void CTagsmithDoc::SetErrorText(std::wstring text)
{
    std::lock_guard<CLock> lock(m_lock);
    m_errorText = std::move(text);
}

JobOutcome CTagsmithDoc::FailureOutcome() const
{
    return m_cancel.IsSet() ? JobCancelled : JobFailed;
}

void CTagsmithDoc::LogCurrentException()
{
    std::string message;
    try {
        throw;
    } catch (const PdfExcpt& e) {
        message = e.GetContext() + ": " + e.GetMessage();
        const std::string where = e.GetLocation().Describe();
        if (!where.empty())
            message += " (" + where + ")";
        const std::string fileLine = FileFailureLine();
        if (!fileLine.empty())
            message += "\n" + fileLine;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Internal application error.";
    }
    std::wstring path;
    {
        std::lock_guard<CLock> lock(m_lock);
        path = m_inputPath;
    }
    m_log.Append(WideToUtf8(path), message);
}

void CTagsmithDoc::LogDocumentWarnings()
{
    if (m_branding == nullptr)
        return;
    const std::vector<PdfWarning>& warnings = m_branding->GetDocument().GetWarnings();
    if (warnings.size() <= m_warningsLogged)
        return;
    std::string message;
    for (std::size_t i = m_warningsLogged; i < warnings.size(); ++i) {
        if (!message.empty())
            message += '\n';
        message += "Warning: " + warnings[i].Describe();
    }
    m_warningsLogged = warnings.size();
    std::wstring path;
    {
        std::lock_guard<CLock> lock(m_lock);
        path = m_inputPath;
    }
    m_log.Append(WideToUtf8(path), message);
}

// ---- Load ---------------------------------------------------------------

void CTagsmithDoc::StartLoad(const std::wstring& path)
{
    std::lock_guard<std::mutex> starting(m_jobStart);
    {
        std::lock_guard<CLock> lock(m_lock);
        if (IsBusy())
            return;
        StoreState(JobState::Loading);
        m_inputPath = path;
    }
    if (!StartWorker(&CTagsmithDoc::LoadWorker)) {
        std::lock_guard<CLock> lock(m_lock);
        m_errorText = LoadText(kTextThreadFailed);
        PostToListeners(WM_JOB_DONE, JobLoad, JobFailed);
        StoreState(JobState::Idle);
    }
}

void CTagsmithDoc::LoadWorker()
{
    SetErrorText({});
    // The user's font belonged to the document before.
    m_fallbackFontFile.clear();
    bool loaded = false;
    try {
        std::vector<TagOccurrence> results;
        loaded = LoadAndSearch(results) && !m_cancel.IsSet();
        if (loaded) {
            std::lock_guard<CLock> lock(m_lock);
            m_tagMap.Group(results);
        }
        // Not reached when the load throws: a failure is logged as its error
        // alone, one entry per failure.
        LogDocumentWarnings();
    } catch (...) {
        LogCurrentException();
        SetErrorText(ErrorTextWith(kTextLoadError));
        loaded = false;
    }

    // Done goes out before the state, so a listener that reacts to it
    // already reads the final state.
    std::lock_guard<CLock> lock(m_lock);
    if (loaded) {
        PostToListeners(WM_JOB_DONE, JobLoad, JobSucceeded);
        StoreState(JobState::Loaded);
    } else {
        PostToListeners(WM_JOB_DONE, JobLoad, FailureOutcome());
        StoreState(JobState::Idle);
    }
}

bool CTagsmithDoc::LoadAndSearch(std::vector<TagOccurrence>& results)
{
    results.clear();
    m_passwordRequested = false;

    std::wstring inputPath;
    {
        std::lock_guard<CLock> lock(m_lock);
        inputPath = m_inputPath;
    }
    const std::string path = WideToUtf8(inputPath);
    m_branding = std::make_unique<CTagBranding>(this);
    m_warningsLogged = 0;
    {
        std::lock_guard<CLock> lock(m_lock);
        m_documentPath = path;
    }
    m_branding->Load(path);
    if (m_passwordRequested) {
        SetErrorText(LoadText(kTextPasswordProtected));
        return false;
    }
    if (m_cancel.IsSet())
        return false;
    if (!m_branding->Search() || m_cancel.IsSet())
        return false;

    results = CollectOccurrences();
    return true;
}

std::vector<TagOccurrence> CTagsmithDoc::CollectOccurrences() const
{
    std::vector<TagOccurrence> results;
    results.reserve(m_branding->GetResults().size());
    for (const std::unique_ptr<CPdfSearchResult>& result : m_branding->GetResults())
        results.push_back({result->text, result->fontName, KindOf(*result)});
    return results;
}

bool CTagsmithDoc::GetFields(std::vector<TagField>& fields) const
{
    std::lock_guard<CLock> lock(m_lock);
    return m_tagMap.GetFields(fields);
}

void CTagsmithDoc::SetReady()
{
    std::lock_guard<CLock> lock(m_lock);
    m_state = JobState::Ready;
    m_stateChanged.notify_all();
}

// ---- Replace and save -----------------------------------------------------

void CTagsmithDoc::StartBrand(const std::wstring& outputPath, const std::vector<std::wstring>& values)
{
    std::lock_guard<std::mutex> starting(m_jobStart);
    {
        std::lock_guard<CLock> lock(m_lock);
        if (m_state != JobState::Ready || m_fontJobRunning)
            return;
        StoreState(JobState::Branding);
        m_outputPath = outputPath;
        m_fallbackUses.clear();
        m_plan = m_tagMap.PlanReplacements(values, ProcessAllTags.load());
    }
    if (!StartWorker(&CTagsmithDoc::BrandWorker)) {
        std::lock_guard<CLock> lock(m_lock);
        m_errorText = LoadText(kTextThreadFailed);
        PostToListeners(WM_JOB_DONE, JobBrand, JobFailed);
        StoreState(JobState::Ready);
    }
}

std::wstring CTagsmithDoc::GetOutputPath() const
{
    std::lock_guard<CLock> lock(m_lock);
    return m_outputPath;
}

std::vector<FallbackUse> CTagsmithDoc::GetFallbackUses() const
{
    std::lock_guard<CLock> lock(m_lock);
    return m_fallbackUses;
}

void CTagsmithDoc::BrandWorker()
{
    SetErrorText({});
    bool saved = false;
    bool failed = false;
    std::vector<FallbackUse> fallbackUses;
    try {
        saved = ReplaceAndSave(ChooserPreferring(WideToUtf8(m_fallbackFontFile)), fallbackUses);
    } catch (...) {
        LogCurrentException();
        SetErrorText(ErrorTextWith(kTextBrandError));
        failed = true;
    }
    // Support hears of it as the user does: a value drawn in another font
    // looks different, and one that lost characters is wrong.
    if (saved && !fallbackUses.empty()) {
        std::wstring path;
        {
            std::lock_guard<CLock> lock(m_lock);
            path = m_inputPath;
        }
        m_log.Append(WideToUtf8(path), FallbackLogMessage(fallbackUses));
    }

    std::lock_guard<CLock> lock(m_lock);
    if (saved) {
        m_documentPath.clear();
        m_fallbackUses = std::move(fallbackUses);
        PostToListeners(WM_JOB_DONE, JobBrand, JobSucceeded);
        StoreState(JobState::Idle);
    } else {
        // The document stays: a cancelled or failed save may be retried.
        PostToListeners(WM_JOB_DONE, JobBrand, failed ? FailureOutcome() : JobCancelled);
        StoreState(JobState::Ready);
    }
}

bool CTagsmithDoc::ReplaceAndSave(const FallbackFontChooser& fallbackFonts,
                                  std::vector<FallbackUse>& fallbackUses)
{
    if (m_branding == nullptr)
        throw std::logic_error("No document is loaded.");

    // A brand cancelled while it replaced let the results go with the
    // document unchanged: the same search finds them again, in the order
    // the plan's indices refer to.
    if (m_branding->SearchNeeded() && !m_branding->Search())
        return false;

    std::vector<CPdfReplacementRequest> requests;
    std::wstring outputPath;
    {
        std::lock_guard<CLock> lock(m_lock);
        outputPath = m_outputPath;
        std::vector<std::pair<std::size_t, const std::wstring*>> values;
        values.reserve(m_plan.replacements.size());
        for (const PlannedReplacement& planned : m_plan.replacements) {
            const bool known = planned.value < m_plan.values.size();
            values.emplace_back(planned.index, known ? &m_plan.ValueOf(planned) : nullptr);
        }
        // Gone before the requests are made, when memory is at its peak:
        // the results and the requests made from them are held at once.
        std::vector<PlannedReplacement>().swap(m_plan.replacements);
        // What the load left free goes back first: the requests come next.
        ReturnFreeMemory();
        requests = m_branding->MakeRequests(values);
        // Used up: a brand started again plans anew.
        m_plan = ReplacementPlan();
    }

    m_branding->SetFallbackFontChooser(fallbackFonts);
    if (!m_branding->Brand(std::move(requests), WideToUtf8(outputPath), [this] { return m_cancel.IsSet(); }))
        return false;
    fallbackUses = m_branding->GetFallbackUses();
    LogDocumentWarnings();
    m_branding.reset();
    return true;
}

// ---- Font replacement -----------------------------------------------------

void CTagsmithDoc::StartFontReplacement(const std::wstring& trueTypePath, const std::wstring& fontName,
                                        bool deleteMetrics)
{
    StartFontReplacement(trueTypePath, CFontChoice::Named(fontName), deleteMetrics);
}

void CTagsmithDoc::StartFontReplacement(const std::wstring& trueTypePath, const CFontChoice& fonts,
                                        bool deleteMetrics)
{
    std::lock_guard<std::mutex> starting(m_jobStart);
    {
        std::lock_guard<CLock> lock(m_lock);
        // Starting a worker joins the last one: a job still running would
        // keep this thread waiting, and its end would clear the flag below.
        if (IsBusy())
            return;
        m_trueTypePath = trueTypePath;
        m_fontChoice = fonts;
        m_deleteMetrics = deleteMetrics;
        m_fontJobRunning = true;
        m_stateChanged.notify_all();
        // The state stays Loaded; the listeners look again at what it allows.
        PostToListeners(WM_JOB_STATE, 0, 0);
    }
    if (!StartWorker(&CTagsmithDoc::FontWorker)) {
        std::lock_guard<CLock> lock(m_lock);
        m_fontJobRunning = false;
        m_errorText = LoadText(kTextThreadFailed);
        PostToListeners(WM_JOB_DONE, JobFontReplacement, JobFailed);
        StoreState(JobState::Ready);
    }
}

void CTagsmithDoc::FontWorker()
{
    SetErrorText({});
    bool replaced = false;
    bool failed = false;
    try {
        std::vector<TagOccurrence> results;
        replaced = ReplaceFonts(results) && !m_cancel.IsSet();
        // A document a cancelled brand left replaced has no results to show:
        // its fields stay as they were.
        if (replaced && !results.empty()) {
            std::lock_guard<CLock> lock(m_lock);
            m_tagMap.Group(results);
        }
        LogDocumentWarnings();
    } catch (...) {
        LogCurrentException();
        SetErrorText(ErrorTextWith(kTextBrandError));
        replaced = false;
        failed = true;
    }

    std::lock_guard<CLock> lock(m_lock);
    m_fontJobRunning = false;
    if (replaced) {
        m_fallbackFontFile = m_trueTypePath;
        PostToListeners(WM_JOB_DONE, JobFontReplacement, JobSucceeded);
        StoreState(JobState::Loaded);
    } else {
        PostToListeners(WM_JOB_DONE, JobFontReplacement, failed ? FailureOutcome() : JobCancelled);
        StoreState(JobState::Idle);
    }
}

bool CTagsmithDoc::ReplaceFonts(std::vector<TagOccurrence>& results)
{
    if (m_branding == nullptr)
        throw std::logic_error("No document is loaded.");

    std::wstring trueTypePath;
    CFontChoice fonts = CFontChoice::Any();
    bool deleteMetrics = false;
    {
        std::lock_guard<CLock> lock(m_lock);
        trueTypePath = m_trueTypePath;
        fonts = m_fontChoice;
        deleteMetrics = m_deleteMetrics;
    }
    const std::string fontPath = WideToUtf8(trueTypePath);
    CConvertedMetrics metrics(fontPath);
    if (m_cancel.IsSet())
        return false;
    // The tags' fonts are those of the results: after a brand cancelled while
    // it replaced they are found again first.
    if (m_branding->SearchNeeded() && !m_branding->Search())
        return false;

    // Reads the metrics and the font program whether or not a tag is set in
    // the chosen font: a font that cannot be used fails the job either way.
    CPdfFontReplacement replacement(m_branding->GetDocument(), fontPath, metrics.GetPath());
    bool anyTaken = false;
    for (const std::unique_ptr<CPdfSearchResult>& result : m_branding->GetResults()) {
        // Compared as the fields show the names, so the name a field gave
        // is found again byte for byte.
        if (KindOf(*result) != TagOccurrenceKind::PageText ||
            !fonts.Matches(PdfBytesToWide(result->fontName.str())))
            continue;
        replacement.ReplaceFont(*result);
        anyTaken = true;
    }
    // With no tag in that font the document stays as it was: no font is
    // added that nothing uses. The page text does not change until the
    // values are put in, so the last search still holds either way.
    if (anyTaken && !replacement.Finish())
        return false;
    if (deleteMetrics)
        metrics.Delete();
    metrics.Keep();
    results = CollectOccurrences();
    return true;
}

// ---- Document callback ----------------------------------------------------

bool CTagsmithDoc::OnProgress(const char* /*stepText*/, int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent != m_lastPercentPosted) {
        m_lastPercentPosted = percent;
        std::lock_guard<CLock> lock(m_lock);
        PostToListeners(WM_JOB_PROGRESS, static_cast<std::uintptr_t>(percent), 0);
    }
    return !m_cancel.IsSet();
}

bool CTagsmithDoc::OnPasswordNeeded(CPdfDocument* /*document*/, std::string& password)
{
    m_passwordRequested = true;
    password.clear();
    return false;
}
