#pragma once

#include <QByteArray>

#include <sys/types.h>

// Threads as the kernel shows them under /proc.

// A file of one of this process's threads (/proc/self/task/<thread>/<name>), read whole; empty once
// the thread has ended.
QByteArray OwnThreadFile(pid_t thread, const char* name);

// The state the kernel shows for one of this process's threads: 'R' running or waiting for a
// processor, 'S' asleep, 'D' asleep and not to be woken by a signal...; '\0' once it has ended.
char OwnThreadState(pid_t thread);

// How many of this process's threads are in that state now.
int OwnThreadsInState(char state);

// The threads a process has now, from the kernel's status of it; -1 once it has ended.
int ThreadCount(pid_t process);
