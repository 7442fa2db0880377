// Ending the process. The wizard ends the process at once in several places (the finished page,
// the exit question, the end of a background run, test mode); tests must outlive those places,
// so they install a handler that records the exit code instead. Callers return right after.
#pragma once

#include <functional>

namespace qvx {

// Removes what the run put into the temporary folder (run_temporaries.h), then ends the process
// with the exit code, or hands the code to the installed handler.
void end_process(int exit_code);

// Installs a handler in place of the real ending (tests); an empty handler restores it.
void set_process_end_handler(std::function<void(int exit_code)> handler);

}  // namespace qvx
