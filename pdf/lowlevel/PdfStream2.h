#pragma once

#include "pdf/lowlevel/PdfObject2.h"

class CPdfDictionary2;

// Result of a byte read at the end of the data; bytes are 0 to 255.
constexpr int kEndOfData = -1;

// Reference-counted byte stream read by the structure parser. Created on the
// heap with a count of 1; the Release() that drops the count to 0 deletes it.
class CPdfStream2 {
public:
    // Keeps its own copy of `dict` (may be null: no dictionary).
    explicit CPdfStream2(const CPdfObject2* dict = nullptr);
    CPdfStream2(const CPdfStream2&) = delete;
    CPdfStream2& operator=(const CPdfStream2&) = delete;

    virtual void AddRef();
    virtual void Release();
    virtual void Reset() = 0;
    virtual void Close() {}
    // Next byte as 0 to 255, or kEndOfData.
    virtual int GetChar() = 0;
    // The byte before prediction; only flate streams have one.
    virtual int GetRawChar();
    virtual int PeekChar() = 0;
    // The stream's dictionary, or null.
    virtual CPdfDictionary2* GetDict();
    virtual int GetPos() = 0;
    // origin 0: from the beginning; origin 2: `pos` bytes before the end.
    virtual void SetPos(int pos, int origin) = 0;
    virtual int GetStart() = 0;
    virtual void ShiftStart(int delta) = 0;
    // Length of the data; 0 may mean "unlimited" for file streams.
    virtual int GetLength() = 0;
    // A new stream over part of the same source, or null when the stream
    // cannot make one. The caller owns the returned reference.
    virtual CPdfStream2* CreateSubStream(int start, int length, const CPdfObject2* dict) = 0;
    virtual CPdfStream2* GetRootStream() = 0;
    virtual CPdfStream2* GetUnfilteredStream() = 0;
    virtual ~CPdfStream2();

    int GetRefCount() const { return m_refCount; }

protected:
    int m_refCount = 1;
    CPdfObject2 m_dict;
};
