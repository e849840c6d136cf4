#include "pdf/base/PdfExcpt.h"

#include <utility>

PdfExcpt::PdfExcpt(std::string context, std::string message)
    : m_context(std::move(context)), m_message(std::move(message)), m_what(m_context + ": " + m_message)
{
}

PdfExcpt::PdfExcpt(std::string message) : PdfExcpt("unknown", std::move(message)) {}

PdfSmallBfrExcpt::PdfSmallBfrExcpt(int givenSize, int requiredSize)
    : PdfExcpt("CPdfDocument::Save()", ""), m_givenSize(givenSize), m_requiredSize(requiredSize)
{
}
