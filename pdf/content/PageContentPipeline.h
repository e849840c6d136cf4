#pragma once

#include "pdf/content/TaskThread.h"
#include "pdf/objects/PdfStream.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

// Rendered pages are compressed on a second thread while the replacement
// goes on with the next pages: compressing at the highest level costs
// about as much as rendering. Only the flat rendered bytes cross to the
// other thread. The compressed pages are taken back by page number, so the
// outcome is that of compressing in line.
class CPageContentPipeline {
public:
    // Rendered pages waiting to be compressed: the replacement waits for
    // the oldest beyond this many.
    static constexpr size_t kMaxRendersInFlight = 8;

    CPageContentPipeline() = default;
    CPageContentPipeline(const CPageContentPipeline&) = delete;
    CPageContentPipeline& operator=(const CPageContentPipeline&) = delete;

    // Compresses a page's rendered content as saving would; the page waits
    // as a FlateDecode stream until taken.
    void CompressBehind(int page, std::string rendered);
    // A page's rendered content, waiting for it if need be; nullptr when
    // the page was not rendered in this cycle.
    const CPdfStream* FindRendered(int page);
    // Every rendered page, by page number; the pipeline holds none after.
    std::map<int, std::unique_ptr<CPdfStream>> TakeRendered();

    // Forgets all rendered pages.
    void Clear();

private:
    struct Rendered {
        CTaskResult<std::unique_ptr<CPdfStream>> pending;
        std::unique_ptr<CPdfStream> content;
    };

    void Finish(Rendered& rendered);

    std::map<int, Rendered> m_rendered;
    std::deque<int> m_inFlight; // rendered pages not finished, oldest first
    // Declared last: joined before the results above go.
    CTaskThread m_worker;
};
