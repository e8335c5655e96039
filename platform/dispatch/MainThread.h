#pragma once

// The main thread is the process's initial thread (its thread id equals the process
// id); it is the one that runs the main run loop, and the thread that runs the body
// of every test.
bool isMainThread();
