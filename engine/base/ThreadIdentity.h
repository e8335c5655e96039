#pragma once

namespace veltrix::utility {

// Facts about the process and the calling thread for log lines; each is made
// once (per process or per thread) and kept. Null or "" where unknown.

// The path of the running executable.
const char* executable_path();
// The last component of the executable path, else the process name.
const char* program_name();
// "program[pid:tid-in-hex(thread name)]", made once per thread.
const char* current_thread_label();
// The thread's name, else its numeric id; made once per thread.
const char* current_thread_name();

}  // namespace veltrix::utility
