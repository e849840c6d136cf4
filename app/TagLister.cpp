/*
 * Loads one document through the controller, blocks until its load job reports done, then prints
 * either the error text or the fields as escaped, tab-separated lines. The controller works on its
 * own thread and reaches this one through the message queue.
 */
#include "app/TagLister.h"

#include "app/TagsmithDoc.h"
#include "app/platform/Console.h"
#include "app/platform/MessageQueue.h"

#include <vector>

namespace {

std::wstring EscapeColumn(const std::wstring& text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text) {
        switch (c) {
        case L'\\':
            escaped += L"\\\\";
            break;
        case L'\t':
            escaped += L"\\t";
            break;
        case L'\n':
            escaped += L"\\n";
            break;
        case L'\r':
            escaped += L"\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

// Name and default are escaped before the tabs are added, so a raw tab can only be a column
// separator. A tag "Name$John" found in text and in a link gives Name, John and "text,link".
std::wstring CTagLister::FormatField(const TagField& field)
{
    std::wstring where;
    auto add = [&where](bool occurs, const wchar_t* word) {
        if (!occurs)
            return;
        if (!where.empty())
            where += L',';
        where += word;
    };
    add(field.inText, L"text");
    add(field.inPlainTextUrl, L"url");
    add(field.inLinkAnnotation, L"link");
    return EscapeColumn(field.name) + L'\t' + EscapeColumn(field.defaultValue) + L'\t' + where + L'\n';
}

bool CTagLister::List(const std::wstring& path) const
{
    // The queue must outlive the controller that posts to it. Waiting for
    // the done message rather than polling lets a short listing end at once.
    CMessageQueue queue;
    CTagsmithDoc doc;
    doc.AddListener(&queue);
    doc.StartLoad(path);
    PostedMessage message;
    do {
        message = queue.Get();
    } while (message.message != WM_JOB_DONE);

    // The done message is posted just before the final state is stored, but under the same lock,
    // so GetState waits and reads Loaded.
    if (message.lParam != JobSucceeded || doc.GetState() != JobState::Loaded) {
        WriteConsoleText(m_out, doc.GetErrorText() + L"\n");
        return false;
    }
    std::vector<TagField> fields;
    doc.GetFields(fields);
    std::wstring lines;
    for (const TagField& field : fields)
        lines += FormatField(field);
    WriteConsoleText(m_out, lines);
    return true;
}
