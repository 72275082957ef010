#pragma once

// How long, in milliseconds, a test waits for what it awaits before it fails: a window, a paint, an event, a
// program's window or output, a tool's answer. What takes milliseconds on a calm machine takes seconds beside
// other builds and under the sanitizers; a wait ends as soon as what it awaits holds, so the bound costs time
// only when the test fails, and it is many times the slowest. Qt's own waits default to 5 s: the tests pass
// this instead.
inline constexpr int waitPatience = 60000;
