#pragma once
// How the process's heap serves a valuation's many small blocks.

// Called once where a program starts, before the heap grows: the heap keeps
// what a run frees for the next run, serves large blocks itself, and lays a
// reserve in 2 MB pages, so a first run faults its memory in 2 MB at a time,
// not 4 KB; every thread's blocks come from it. Later calls do nothing; so
// do sanitizer builds, whose allocator is their own.
void SetUpHeapForValuations();
