#pragma once
// Real-time priority for the render threads. A render thread asks for it as
// its first act: first in, first out at a modest priority, so a busy machine
// (a build, a browser, a video) cannot keep it from the processor when a
// block is due. It wakes once a period and mixes for a small part of it, so
// it takes little from the threads it passes. Where the system refuses (no
// permission, no real-time budget) the thread runs on at normal priority;
// nothing else changes.
//
// The first answer is kept for one log line, written by whoever started a
// render thread, never by the render thread itself (which never logs).
//
// Threads: RaiseRenderThreadPriority on the thread it raises (one system
// call: no lock, no allocation); the rest on any other thread.

namespace audio {

// The priority asked for, out of 1..99: above every ordinary thread and
// PulseAudio's sink thread (5), below the kernel's threaded interrupts (50).
inline constexpr int kRenderThreadPriority = 10;

// Sets the calling thread's scheduling policy and priority; returns 0 or an
// errno value. The real one is pthread_setschedparam on the calling thread.
using SchedulerRequest = int (*)(int policy, int priority);

// Asks for real-time priority for the calling thread; true when granted.
// `request` replaces the system call (tests); null is the real one.
bool RaiseRenderThreadPriority(SchedulerRequest request = nullptr);

// Logs the first answer a render thread got, once in the program's life.
// Call it after starting a render thread: it waits until that thread asked.
void LogRenderPriorityOnce();

// Test hook: forgets the answer and that it was logged.
void ResetRenderPriorityReport();

} // namespace audio
