#pragma once

// Hands the pages the allocator holds free back to the system, in every
// thread's arena. Called between the steps of a job whose next step needs
// much memory and whose last one freed much in pieces: the peak is what
// the system counts. Does nothing where the C library offers no way.
void ReturnFreeMemory();
