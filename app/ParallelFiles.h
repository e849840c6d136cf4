#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The most files a folder walk works on at once: each one in flight holds a
// whole document, so memory grows with it.
constexpr unsigned kMaxFilesInFlight = 8;

// How many files a folder walk works on at once: TAGSMITH_JOBS when it is a
// whole number from 1 up (at most kMaxFilesInFlight), else one per usable
// processor, at most kMaxFilesInFlight.
unsigned FilesInFlight();

// Runs `job` on every file of `files`, up to `inFlight` of them at once on
// threads of their own (one at a time on this thread, printing as it goes,
// for an `inFlight` of 1 or a single file), and writes what each job prints through
// PrintToFileReport to `out` as one block, in the order of `files`: the
// output is what running the jobs one after another prints. The block of
// the earliest file not yet written is written as it grows. Two files that
// are one file (a link and its target, hard links) never run at once: the
// later waits for the earlier. True when every job returned true. What a
// job throws is thrown here, once the jobs running have ended and no other
// has started.
bool RunFilesInOrder(const std::vector<std::wstring>& files, unsigned inFlight,
                     const std::function<bool(const std::wstring& file)>& job, std::FILE* out);

// On a thread running a job of RunFilesInOrder: adds `text` to the report of
// its file and returns true. Elsewhere it does nothing and returns false.
bool PrintToFileReport(std::wstring_view text);
