/*
 * Inline helpers that test a value's type and read it as a plain number or name. The tests accept
 * null, but the readers cast without checking, so a caller must run the matching test first.
 */
#pragma once

#include <climits>
#include <cmath>
#include <string>

#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfObject.h"

// Reading plain values out of font dictionaries.
namespace fontvalues {

inline bool IsNumber(const IPdfObject* value)
{
    return value && value->GetType() == PdfObjectType::Numeric;
}

inline double Number(const IPdfObject& value)
{
    const CPdfNumeric& number = static_cast<const CPdfNumeric&>(value);
    return number.IsInteger() ? number.GetInt() : number.GetReal();
}

// An integer value; a real is cut towards zero and held inside int.
inline int Integer(const IPdfObject& value)
{
    const CPdfNumeric& number = static_cast<const CPdfNumeric&>(value);
    if (number.IsInteger())
        return number.GetInt();
    const double real = number.GetReal();
    // NaN fails both range tests below, so it needs its own case: converting it to int is
    // undefined.
    if (std::isnan(real))
        return 0;
    // Converting a double outside int's range is undefined too, so 3e9 becomes INT_MAX; -2.7
    // passes both tests and becomes -2.
    if (real >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (real <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(real);
}

inline bool IsName(const IPdfObject* value)
{
    return value && value->GetType() == PdfObjectType::Name;
}

inline const std::string& Name(const IPdfObject& value)
{
    return static_cast<const CPdfName&>(value).GetName();
}

} // namespace fontvalues
