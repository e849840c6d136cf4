#pragma once

#include <cstdint>

// Where a job controller stands.
enum class JobState : std::int32_t {
    Idle = 0,     // no document, or the last job failed or saved it
    Loading = 1,  // a load worker runs
    Loaded = 2,   // tags collected; the fields can be shown
    Ready = 3,    // values may be handed to StartBrand
    Branding = 4, // a replace-and-save worker runs
};

// The messages that a controller posts to its listeners.
inline constexpr unsigned WM_JOB_STATE = 1025;    // the state changed; read it with GetState
inline constexpr unsigned WM_JOB_PROGRESS = 1026; // wParam: percent, 0 to 100
inline constexpr unsigned WM_JOB_DONE = 1027;     // wParam: JobOperation, lParam: JobOutcome

enum JobOperation : unsigned { JobLoad = 0, JobBrand = 1, JobFontReplacement = 2 };
enum JobOutcome : unsigned { JobSucceeded = 0, JobFailed = 1, JobCancelled = 2 };
