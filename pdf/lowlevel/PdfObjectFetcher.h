#pragma once

class CPdfObject2;
class IPdfWarningSink;

// Where references of the light object model lead: the file's
// cross-reference reader, which knows every object's place. Arrays,
// dictionaries and the parser hold one so that a Ref they meet can be
// followed without knowing who reads the file.
class IPdfObjectFetcher {
public:
    // The object with that number and generation, or Null; returns `out`.
    virtual CPdfObject2& Fetch(int number, int generation, CPdfObject2& out) = 0;
    // Where the readers report damage they get over; nullptr when nobody
    // listens.
    virtual IPdfWarningSink* GetWarningSink() const = 0;

protected:
    ~IPdfObjectFetcher() = default;
};
