#pragma once

#include "pdf/content/TaskThread.h"
#include "pdf/objects/PdfStream.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Rendered pages are compressed on a second thread while the replacement
// goes on with the next pages: compressing at the highest level costs
// about as much as rendering. Only the flat rendered bytes cross to the
// other thread, and they stay this side's: the other thread reads them and
// allocates only what it makes, so neither thread frees the other's memory
// (the allocator's arenas would lock at every page), and the buffers serve
// the next pages' rendering. The compressed pages are taken back by page
// number, so the outcome is that of compressing in line.
class CPageContentPipeline {
public:
    // Rendered pages waiting to be compressed: the replacement waits for
    // the oldest beyond this many.
    static constexpr size_t kMaxRendersInFlight = 8;
    // Buffers kept for the next pages' rendering: a page takes one as an
    // earlier one gives one back.
    static constexpr size_t kSpareRooms = 2;

    CPageContentPipeline() { m_spareRooms.reserve(kSpareRooms); }
    CPageContentPipeline(const CPageContentPipeline&) = delete;
    CPageContentPipeline& operator=(const CPageContentPipeline&) = delete;

    // An empty buffer to render a page into, with the room an earlier
    // page's rendering left.
    std::string TakeRenderRoom();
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
        std::string bytes; // read by the pending task until it has run
    };

    void Finish(Rendered& rendered);
    // Keeps a buffer whose task has run for a later page, while there is
    // room, and leaves `bytes` empty; allocates nothing.
    void KeepRoom(std::string& bytes) noexcept;

    std::map<int, Rendered> m_rendered; // a node stays put while others come and go
    std::deque<int> m_inFlight;         // rendered pages not finished, oldest first
    std::vector<std::string> m_spareRooms; // room for kSpareRooms, reserved at once
    // Declared last: joined before the results above go.
    CTaskThread m_worker;
};
