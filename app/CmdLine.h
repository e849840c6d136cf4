#pragma once

// A command-line front end: parse the arguments, run, and say goodbye.
class CCmdLine {
public:
    virtual ~CCmdLine() = default;

    // True when the command line is complete. argv[0] is the program.
    virtual bool Parse(const wchar_t* const* /*argv*/, int /*argc*/) { return true; }
    // The process exit code.
    virtual int Run() { return 0; }
    virtual void ShowUsage() {}
    virtual void Finish() {}
};
