// Progress lines and the waits that keep the running window alive.
#pragma once

#include <functional>
#include <string_view>

namespace qvx {

// Where progress lines go: the status list of whichever window is running (the wizard's
// installing page, or the uninstall window). The running window sets it when it is created.
using ProgressLineSink = std::function<void(std::string_view line)>;
void set_progress_line_sink(ProgressLineSink sink);

// Processes pending window events, then hands the line to the running window's status list.
void progress_line(std::string_view text);

// Processes every pending window event of this thread.
void pump_messages();

// Returns after the given time, processing window events meanwhile (a one-shot waitable timer).
void message_pumping_wait(unsigned milliseconds);

}  // namespace qvx
