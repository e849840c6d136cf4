/*
 * Builds the library's exceptions and the locations they carry. A location starts with one known
 * part, and AddLocation merges in others through Fill, which only closes gaps, so the earliest
 * value stays. Describe turns the result into text.
 */
#include "pdf/base/PdfExcpt.h"

#include <system_error>
#include <utility>

PdfLocation PdfLocation::Object(int number, int generation)
{
    PdfLocation location;
    location.objectNumber = number;
    location.generation = generation;
    return location;
}

PdfLocation PdfLocation::Page(int page)
{
    PdfLocation location;
    location.page = page;
    return location;
}

PdfLocation PdfLocation::Offset(long long offset)
{
    PdfLocation location;
    location.offset = offset;
    return location;
}

std::string PdfLocation::Describe() const
{
    std::string text;
    const auto add = [&text](const std::string& part) {
        if (!text.empty())
            text += ", ";
        text += part;
    };
    if (objectNumber)
        add("object " + std::to_string(*objectNumber) + " " + std::to_string(generation));
    if (page)
        add("page " + std::to_string(*page));
    if (offset)
        add("offset " + std::to_string(*offset));
    return text;
}

void PdfLocation::Fill(const PdfLocation& other)
{
    // Number and generation move as a pair: with 12 0 known, adding 15 3 changes neither.
    if (!objectNumber && other.objectNumber) {
        objectNumber = other.objectNumber;
        generation = other.generation;
    }
    if (!page)
        page = other.page;
    if (!offset)
        offset = other.offset;
}

// m_what is built from the members because the parameters are already moved from; this relies on
// m_what being declared after both.
PdfExcpt::PdfExcpt(std::string context, std::string message)
    : m_context(std::move(context)), m_message(std::move(message)), m_what(m_context + ": " + m_message)
{
}

PdfExcpt::PdfExcpt(std::string message) : PdfExcpt("unknown", std::move(message)) {}

PdfExcpt& PdfExcpt::AddLocation(const PdfLocation& location)
{
    m_location.Fill(location);
    // The reference has the base type: throwing it would copy only the PdfExcpt part of a
    // PdfFileExcpt, while a bare throw keeps the whole object.
    return *this;
}

PdfSmallBfrExcpt::PdfSmallBfrExcpt(int givenSize, int requiredSize)
    : PdfExcpt("CPdfDocument::Save()", ""), m_givenSize(givenSize), m_requiredSize(requiredSize)
{
}

PdfFileExcpt::PdfFileExcpt(std::string context, std::string message, std::string path, int errorNumber)
    : PdfExcpt(std::move(context), std::move(message)), m_path(std::move(path)), m_errorNumber(errorNumber)
{
}

std::string PdfFileExcpt::GetReason() const
{
    return std::generic_category().message(m_errorNumber);
}
