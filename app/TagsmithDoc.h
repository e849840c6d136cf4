#pragma once

#include "app/ErrorLog.h"
#include "app/FontChoice.h"
#include "app/JobState.h"
#include "app/TagField.h"
#include "app/TagMap.h"
#include "app/platform/Lock.h"
#include "app/platform/ManualResetEvent.h"
#include "app/platform/MessageQueue.h"
#include "app/platform/WorkerThread.h"
#include "pdf/document/PdfDocumentCallback.h"
#include "pdf/search/PdfSearchResult.h"
#include "pdf/search/TagBranding.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CPdfDocument;

// Runs the jobs on one PDF document - load and search, replace and save,
// font replacement - on a worker thread, one job at a time, and tells its
// listeners how they go (WM_JOB_STATE, WM_JOB_PROGRESS, WM_JOB_DONE).
//
// The caller's thread starts jobs and reads the state; only the worker
// touches the document. One lock guards the state, the error text, the
// listeners and the paths; every store of the state wakes the threads that
// wait for it to change. Cancellation is one manual-reset event, set by
// Cancel and by the destructor, which the document sees through OnProgress.
class CTagsmithDoc : public IPdfDocumentCallback {
public:
    CTagsmithDoc();
    ~CTagsmithDoc() override;
    CTagsmithDoc(const CTagsmithDoc&) = delete;
    CTagsmithDoc& operator=(const CTagsmithDoc&) = delete;

    // Registers a receiver of the job messages; it stays registered until
    // RemoveListener and must live until then (or the controller's end).
    void AddListener(IMessageTarget* listener);
    // Unregisters a receiver. Messages are posted under the controller's
    // lock, so once this returns none is being posted to it and none will
    // be: it may be destroyed. May be called from within its own Post.
    void RemoveListener(IMessageTarget* listener);

    JobState GetState() const;
    // No job runs: neither loading nor branding, nor a font job (which
    // leaves the state at Loaded while it runs).
    bool IsIdleForInput() const;

    // Blocks until the state differs from `state` or `timeout` has passed;
    // true when the state still equals `state`. A change stored before the
    // call is seen at once. Not for a thread that holds the controller's
    // lock (a listener's Post runs under it): the wait would keep the lock.
    bool WaitWhileState(JobState state, std::chrono::milliseconds timeout) const;
    // The same for the end of whatever job runs (IsIdleForInput): true when
    // one still runs after `timeout`.
    bool WaitWhileBusy(std::chrono::milliseconds timeout) const;

    std::wstring GetErrorText() const;
    std::wstring GetDocumentTitle() const;

    // Loads a document and collects its tags. Ignored while a job runs.
    void StartLoad(const std::wstring& path);

    // The tags as form fields, in first-occurrence order; true when any field
    // has a default value.
    bool GetFields(std::vector<TagField>& fields) const;

    // Marks the fields as filled in; no message.
    void SetReady();

    // Replaces every tag with its value (one per field, in field order) and
    // saves the document to `outputPath`. Ignored unless Ready and no font
    // job runs.
    void StartBrand(const std::wstring& outputPath, const std::vector<std::wstring>& values);
    // Where the last brand job saved (or was to save) its document.
    std::wstring GetOutputPath() const;
    // After a brand job saved its document: the tags whose values the tags'
    // fonts could not draw in full (see FallbackUse); empty otherwise. A
    // character such a font lacks is drawn in the font job's TrueType file
    // when one was given, else in a system font of the tag font's look.
    std::vector<FallbackUse> GetFallbackUses() const;

    // Gives the tags now set in the font named `fontName` (exactly) the
    // TrueType font at `trueTypePath`: the brand job draws their values in
    // it. The page text does not change before, so the fields stay as they
    // are. The state stays Loaded while the
    // job runs (a WM_JOB_STATE at its start tells the listeners to look at
    // IsIdleForInput); it ends Loaded, or Idle when the job failed or was
    // cancelled. The metrics file converted from the font stays beside it
    // (or in the cache folder) unless `deleteMetrics`; a failed job leaves
    // none it wrote. Ignored while a job runs.
    void StartFontReplacement(const std::wstring& trueTypePath, const std::wstring& fontName,
                              bool deleteMetrics);
    // The same for the tags set in any font `fonts` takes.
    void StartFontReplacement(const std::wstring& trueTypePath, const CFontChoice& fonts, bool deleteMetrics);

    // Asks the running job to stop at its next progress report or step.
    void Cancel();
    // Cancels the running job and waits for its worker to end; the state is
    // then neither Loading nor Branding. The cancel stays signalled until
    // the next job starts. Not for the worker itself, nor for a thread that
    // holds the controller's lock (a listener's Post runs under it).
    void CancelAndWait();

    // True: tags in page text, URLs in page text and links are all replaced.
    // False: only tags that occur in a link, and only there.
    std::atomic<bool> ProcessAllTags{true};

    // The document's progress and password callback.
    bool OnProgress(const char* stepText, int percent) override;
    bool OnPasswordNeeded(CPdfDocument* document, std::string& password) override;

protected:
    // The document work of the brand job, run on the worker without the lock:
    // the characters a tag's font lacks are drawn in the font `fallbackFonts`
    // picks, and `fallbackUses` tells which were (or were left out). False
    // when cancelled; throws what the library throws.
    virtual bool ReplaceAndSave(const FallbackFontChooser& fallbackFonts,
                                std::vector<FallbackUse>& fallbackUses);

private:
    bool StartWorker(void (CTagsmithDoc::*entry)());
    void LoadWorker();
    void BrandWorker();
    void FontWorker();

    // The document work of the load and font jobs, run on the worker
    // without the lock. They return false when the job ends early
    // (cancelled, or a password is needed) and throw what the library throws.
    virtual bool LoadAndSearch(std::vector<TagOccurrence>& results);
    // Fills `results` from the search that follows the replacement.
    virtual bool ReplaceFonts(std::vector<TagOccurrence>& results);
    // The results of the document's last search, as the tag map takes them.
    std::vector<TagOccurrence> CollectOccurrences() const;
    bool IsBusy() const; // called with the lock held

    // Called with the lock held.
    void StoreState(JobState state);
    void PostToListeners(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    void SetErrorText(std::wstring text);
    void LogCurrentException();
    // One log entry listing the document's warnings not logged yet, a line
    // each; nothing when there are none. Run on the worker.
    void LogDocumentWarnings();
    JobOutcome FailureOutcome() const;

    mutable CLock m_lock;
    JobState m_state = JobState::Idle;
    mutable std::condition_variable_any m_stateChanged; // notified with every store of m_state
    std::wstring m_errorText;
    std::vector<IMessageTarget*> m_listeners;
    // Above zero while PostToListeners walks m_listeners: a listener removed
    // meanwhile is set to null there and erased when the walk ends.
    int m_postingDepth = 0;
    std::wstring m_inputPath;
    std::wstring m_outputPath;
    std::string m_documentPath; // path of the document held; empty when none

    // Touched by the workers only, one at a time; the front ends read the
    // tag map only while no load runs.
    // The document and the results of its last search, in their order;
    // released by a successful save.
    std::unique_ptr<CTagBranding> m_branding;
    std::size_t m_warningsLogged = 0; // of the document's warnings

    CTagMap m_tagMap;
    ReplacementPlan m_plan;

    std::wstring m_trueTypePath;
    // The TrueType file of the last font job that succeeded on this
    // document: the values drawn in it take their missing characters from it
    // too. Touched by the workers only.
    std::wstring m_fallbackFontFile;
    std::vector<FallbackUse> m_fallbackUses; // of the last brand job; guarded by the lock
    CFontChoice m_fontChoice = CFontChoice::Any();
    bool m_deleteMetrics = false;
    // Guarded by the lock: the font job leaves the state alone while it
    // runs, so this is what tells that it does.
    bool m_fontJobRunning = false;

    bool m_passwordRequested = false;
    // The last percent posted in the running job: the library reports
    // progress for every page of every request, tens of millions of calls on
    // a large book, and a listener needs to hear only about a change.
    int m_lastPercentPosted = -1;
    CErrorLog m_log;

    CManualResetEvent m_cancel;
    // Held while a job moves into its running state and its worker starts,
    // and by CancelAndWait: a wait never falls between the two, when the
    // state says a job runs but there is no worker yet to join.
    std::mutex m_jobStart;
    CWorkerThread m_worker; // last member: joined before anything it uses goes away
};
