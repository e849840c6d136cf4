#pragma once

#include <string>

class CPdfDictionary2;
class CPdfObject2;
class CPdfStream2;

// The decoding chain for a stream with the given stream dictionary: the
// stream itself when there is no filter, a new filter stream that takes
// ownership of `stream`, or null when the filters cannot be decoded (then
// `stream` is left to the caller).
CPdfStream2* CreateFilterChain(CPdfStream2* stream, CPdfDictionary2* dict);

// One filter by name over `stream` with decode parameters `params` (used
// only when it is a dictionary); null for an unknown filter.
CPdfStream2* CreateFilter(const std::string& name, CPdfStream2* stream, const CPdfObject2& params);
