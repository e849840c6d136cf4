#include "pdf/content/PageContentPipeline.h"

#include <utility>

std::string CPageContentPipeline::TakeRenderRoom()
{
    if (m_spareRooms.empty())
        return {};
    std::string room = std::move(m_spareRooms.back());
    m_spareRooms.pop_back();
    room.clear();
    return room;
}

void CPageContentPipeline::CompressBehind(int page, std::string rendered)
{
    Rendered& entry = m_rendered[page];
    // A page rendered again in this cycle: its earlier bytes are read until
    // their task has run.
    Finish(entry);
    entry.content.reset();
    entry.bytes = std::move(rendered);
    const std::string* bytes = &entry.bytes;
    entry.pending = m_worker.Submit([bytes] {
        auto content = std::make_unique<CPdfStream>();
        // A copy of the other thread's own: the stream lets it go when it
        // compresses it.
        content->SetData(std::string(*bytes), true);
        content->Deflate();
        return content;
    });
    m_inFlight.push_back(page);
    while (m_inFlight.size() > kMaxRendersInFlight) {
        const int oldest = m_inFlight.front();
        m_inFlight.pop_front();
        const auto found = m_rendered.find(oldest);
        if (found != m_rendered.end())
            Finish(found->second);
    }
}

void CPageContentPipeline::Finish(Rendered& rendered)
{
    if (!rendered.pending.Valid())
        return;
    // The bytes are free once the task has run, whatever it gave.
    struct Keeping {
        CPageContentPipeline& pipeline;
        std::string& bytes;
        ~Keeping() { pipeline.KeepRoom(bytes); }
    } keeping{*this, rendered.bytes};
    rendered.content = rendered.pending.Get();
}

void CPageContentPipeline::KeepRoom(std::string& bytes) noexcept
{
    // Within the capacity reserved at construction: the push cannot allocate.
    if (m_spareRooms.size() < kSpareRooms && m_spareRooms.size() < m_spareRooms.capacity())
        m_spareRooms.push_back(std::move(bytes));
    bytes = std::string();
}

const CPdfStream* CPageContentPipeline::FindRendered(int page)
{
    const auto found = m_rendered.find(page);
    if (found == m_rendered.end())
        return nullptr;
    Finish(found->second);
    return found->second.content.get();
}

std::map<int, std::unique_ptr<CPdfStream>> CPageContentPipeline::TakeRendered()
{
    std::map<int, std::unique_ptr<CPdfStream>> taken;
    for (auto& [page, rendered] : m_rendered) {
        Finish(rendered);
        taken.emplace(page, std::move(rendered.content));
    }
    m_rendered.clear();
    m_inFlight.clear();
    m_spareRooms.clear(); // the buffers go; the room for them stays
    return taken;
}

void CPageContentPipeline::Clear()
{
    // Waits for the task running: it may read the bytes of an entry.
    m_worker.DropPending();
    m_rendered.clear();
    m_inFlight.clear();
    m_spareRooms.clear(); // the buffers go; the room for them stays
}
