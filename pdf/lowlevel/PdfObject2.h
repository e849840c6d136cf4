#pragma once

#include <memory>
#include <string>

class CPdfArray2;
class CPdfDictionary2;
class CPdfStream2;
class IPdfObjectFetcher;

// A value of the light object model that reads the file's structure
// (trailers, cross-reference streams, object streams, the Encrypt
// dictionary). Strings, names and commands are held by value; arrays,
// dictionaries and streams are reference counted and shared on copy.
class CPdfObject2 {
public:
    enum Kind : int {
        kBool = 0,
        kInt = 1,
        kReal = 2,
        kString = 3,    // literal strings, and every decrypted string
        kHexString = 4, // the hex digits as written, white space removed
        kName = 5,      // without the slash, #xx escapes decoded
        kNull = 6,
        kArray = 7,
        kDictionary = 8,
        kStream = 9,
        kRef = 10,
        kCommand = 11, // any other bare word, and "[", "]", "<<", ">>"
        kError = 12,   // a token that cannot start an object
        kEndOfData = 13,
        kNone = 14, // empty record: after creation and after Free()
    };

    CPdfObject2();
    CPdfObject2(const CPdfObject2& other);
    CPdfObject2(CPdfObject2&& other) noexcept;
    CPdfObject2& operator=(const CPdfObject2& other);
    CPdfObject2& operator=(CPdfObject2&& other) noexcept;
    ~CPdfObject2();

    // Initialisers: each frees the previous value first and returns *this.
    CPdfObject2& InitBool(bool value);
    CPdfObject2& InitInt(int value);
    CPdfObject2& InitReal(double value);
    CPdfObject2& InitString(std::string bytes);
    // Takes the hex digits; only the decoded bytes matter to readers.
    CPdfObject2& InitHexString(const std::string& digits);
    CPdfObject2& InitName(std::string name);
    CPdfObject2& InitNull();
    // The three below take over the caller's reference.
    CPdfObject2& InitArray(CPdfArray2* array);
    CPdfObject2& InitDictionary(CPdfDictionary2* dict);
    CPdfObject2& InitStream(CPdfStream2* stream);
    CPdfObject2& InitRef(int number, int generation);
    CPdfObject2& InitCommand(std::string command);
    CPdfObject2& InitError();
    CPdfObject2& InitEndOfData();

    // Releases what the object holds; the kind becomes None.
    void Free();

    Kind GetKind() const { return m_kind; }
    bool IsBool() const { return m_kind == kBool; }
    bool IsInt() const { return m_kind == kInt; }
    bool IsReal() const { return m_kind == kReal; }
    bool IsNum() const { return m_kind == kInt || m_kind == kReal; }
    bool IsString() const { return m_kind == kString; }
    bool IsHexString() const { return m_kind == kHexString; }
    bool IsAnyString() const { return m_kind == kString || m_kind == kHexString; }
    bool IsName() const { return m_kind == kName; }
    bool IsName(const char* name) const { return m_kind == kName && m_text == name; }
    bool IsNull() const { return m_kind == kNull; }
    bool IsArray() const { return m_kind == kArray; }
    bool IsDict() const { return m_kind == kDictionary; }
    bool IsStream() const { return m_kind == kStream; }
    bool IsRef() const { return m_kind == kRef; }
    bool IsCommand() const { return m_kind == kCommand; }
    bool IsCommand(const char* command) const { return m_kind == kCommand && m_text == command; }
    bool IsError() const { return m_kind == kError; }
    bool IsEndOfData() const { return m_kind == kEndOfData; }
    bool IsNone() const { return m_kind == kNone; }

    // Accessors; each is meaningful only for its own kind.
    bool GetBool() const { return m_bool; }
    int GetInt() const { return m_int; }
    // An Int gives its value, any other kind the fallback.
    int GetIntOr(int fallback) const { return m_kind == kInt ? m_int : fallback; }
    double GetReal() const { return m_real; }
    double GetNum() const { return m_kind == kInt ? m_int : m_real; }
    // The bytes of a String, the text of a Name or a Command.
    const std::string& GetText() const { return m_text; }
    const std::string& GetName() const { return m_text; }
    const std::string& GetCommand() const { return m_text; }
    // The value of a String or HexString as bytes (hex digits decoded);
    // empty for any other kind.
    std::string GetStringBytes() const;
    // The hex digits of a HexString, white space removed.
    const std::string& GetHexDigits() const { return m_text; }
    CPdfArray2* GetArray() const { return m_array; }
    CPdfDictionary2* GetDict() const { return m_dict; }
    CPdfStream2* GetStream() const { return m_stream; }
    int GetRefNum() const { return m_refNum; }
    int GetRefGen() const { return m_refGen; }

    // A Ref with a fetcher becomes the fetched object; anything else is
    // copied. Returns `out`.
    CPdfObject2& Resolve(IPdfObjectFetcher* fetcher, CPdfObject2& out) const;

private:
    Kind m_kind = kNone;
    bool m_bool = false;
    int m_int = 0;
    double m_real = 0;
    int m_refNum = 0;
    int m_refGen = 0;
    std::string m_text;
    CPdfArray2* m_array = nullptr;
    CPdfDictionary2* m_dict = nullptr;
    CPdfStream2* m_stream = nullptr;
};
