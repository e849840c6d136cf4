/*
 * The caller's thread renders and a worker compresses: each page's map entry holds a pending
 * result that Finish turns into a stream. The lookup, the take-all and the queue limit all go
 * through Finish, so the caller waits in those places alone.
 */
#include "pdf/content/PageContentPipeline.h"

#include <utility>

void CPageContentPipeline::CompressBehind(int page, std::string rendered)
{
    // The shared pointer keeps the task copyable, and the worker moves the bytes out of it.
    auto owned = std::make_shared<std::string>(std::move(rendered));
    Rendered& entry = m_rendered[page];
    entry.content.reset();
    entry.pending = m_worker.Submit([owned] {
        auto content = std::make_unique<CPdfStream>();
        content->SetData(std::move(*owned), true);
        content->Deflate();
        return content;
    });
    m_inFlight.push_back(page);
    // The ninth page queued waits for the first. A page submitted twice is queued twice, and its
    // older place then waits for the newer result.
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
    if (rendered.pending.Valid())
        rendered.content = rendered.pending.Get();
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
    return taken;
}

void CPageContentPipeline::Clear()
{
    m_worker.DropPending();
    m_rendered.clear();
    m_inFlight.clear();
}
