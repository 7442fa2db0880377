// Progress lines and the waits that keep the running window alive.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvx {

// Where progress lines go: the status list of whichever window is running (the wizard's
// installing page, or the uninstall window). The running window sets it when it is created.
using ProgressLineSink = std::function<void(std::string_view line)>;
void set_progress_line_sink(ProgressLineSink sink);

// Processes pending window events, then hands the line to the running window's status list.
void progress_line(std::string_view text);

// Several lines at once: the running window appends them all and shows the last, with one
// selection and one status text for the lot. Without it the lines go to the line sink one by one.
using ProgressLinesSink = std::function<void(const std::vector<std::string>& lines)>;
void set_progress_lines_sink(ProgressLinesSink sink);

// A line that may wait for the next flush_progress_lines: a payload of many small files would
// otherwise pay a window update (a millisecond or more under Wine) for every file. The run log
// gets the line at once.
void queue_progress_line(std::string_view text);
void flush_progress_lines();

// Processes every pending window event of this thread.
void pump_messages();

// Returns after the given time, processing window events meanwhile (a one-shot waitable timer).
void message_pumping_wait(unsigned milliseconds);

}  // namespace qvx
