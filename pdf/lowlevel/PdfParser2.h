#pragma once

#include <vector>

#include "pdf/lowlevel/PdfObject2.h"

class CPdfDictionary2;
class CPdfStream2;
class IPdfObjectFetcher;

// Tokenizer and parser of the light object model, reading a byte stream with
// two tokens of lookahead. Made for one read: over a file stream positioned
// at an object, or over an embed stream of an object stream.
class CPdfParser2 {
public:
    // Takes over the caller's reference to `stream`; releases it when
    // destroyed. Reads the first two tokens at once. `xref` may be null.
    CPdfParser2(IPdfObjectFetcher* xref, CPdfStream2* stream);
    ~CPdfParser2();
    CPdfParser2(const CPdfParser2&) = delete;
    CPdfParser2& operator=(const CPdfParser2&) = delete;

    // Parses one object. With a file key, strings and stream data are
    // decrypted for object (objNum, objGen). Returns `out`.
    CPdfObject2& ReadObject(CPdfObject2& out, const unsigned char* fileKey = nullptr, int algorithm = 0,
                            int keyLength = 0, int objNum = 0, int objGen = 0);

    // The lookahead tokens, for callers that check keywords such as "obj".
    const CPdfObject2& GetCurrent() const { return m_current; }
    const CPdfObject2& GetNext() const { return m_next; }
    // Drops the current token and reads the next one.
    void Shift();

    CPdfStream2* GetStream() const;

    // With streams not allowed, a dictionary followed by "stream" reads as
    // an Error. Used for data held in memory that the parser's streams must
    // not outlive (the members of object streams, which may not be streams).
    void SetAllowStreams(bool allow) { m_allowStreams = allow; }

private:
    CPdfObject2& ReadObjectAt(int depth, CPdfObject2& out, const unsigned char* fileKey, int algorithm,
                              int keyLength, int objNum, int objGen);
    CPdfStream2* MakeStream(const CPdfObject2& dictObj, const unsigned char* fileKey, int algorithm,
                            int keyLength, int objNum, int objGen);
    void ReadToken(CPdfObject2& token);
    // Reports a token the parser skipped, at the current token.
    void WarnSkipped(const char* text);
    int GetChar();
    int PeekChar();

    IPdfObjectFetcher* m_xref;
    CPdfObject2 m_current;
    CPdfObject2 m_next;
    std::vector<CPdfStream2*> m_streams;
    size_t m_streamIndex = 0;
    bool m_allowStreams = true;
    // Over the file itself positions are file offsets, and the start of each
    // lookahead token is kept for warnings; -1 when unknown.
    bool m_inFile = false;
    int m_tokenStart = -1;
    int m_currentStart = -1;
    int m_nextStart = -1;
};
