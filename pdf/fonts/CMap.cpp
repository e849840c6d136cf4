/*
 * Creates a CMap for one of the three Identity names, taking the writing mode from the name, and
 * destroys it when its last reference is released.
 */
#include "pdf/fonts/CMap.h"

#include "pdf/base/PdfExcpt.h"

CMap::CMap(std::string collection, std::string cmapName, int wMode)
    : m_collection(std::move(collection)), m_cmapName(std::move(cmapName)), m_wMode(wMode)
{
}

CMap* CMap::parse(const std::string& collection, const std::string& cmapName)
{
    if (cmapName == "Identity" || cmapName == "Identity-H") {
        return new CMap(collection, cmapName, 0);
    }
    if (cmapName == "Identity-V") {
        return new CMap(collection, cmapName, 1);
    }
    // No CMap files are shipped: every other name is an error.
    throw PdfExcpt("CMap::parse",
                   "Couldn't find '" + cmapName + "' CMap file for '" + collection + "' collection");
}

void CMap::Release()
{
    // parse() hands its caller the first reference, so a Release() without an AddRef() ends the
    // object.
    if (--m_refCount == 0) {
        delete this;
    }
}
