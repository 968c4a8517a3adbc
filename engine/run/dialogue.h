// The engine's console dialogue: banner, echo of the conditions, notice and prompt,
// the time lines and the final lines, each returned as UTF-8 lines in the console's language
// (run/messages.h).
#pragma once

#include <string>
#include <vector>

#include "foundation/run_conditions.h"
#include "run/console.h"

namespace drevik {

using Lines = std::vector<std::string>;

// The nine banner lines: what is simulated, the phantom, the counters.
Lines banner_lines();
// The twelve lines echoing the run conditions as read.
Lines echo_lines(const RunConditions& conditions);
// The lines saying that the incident spectrum comes from a file, with the tube voltage the
// run takes from it (the conditions as the run's set-up holds them); none for the tube model.
Lines spectrum_file_lines(const RunConditions& used, Charset charset);
// The seven lines before the first wait: a run may take long, Ctrl+C stops it, Enter starts it.
Lines notice_lines();
// The start and end times of the calculation.
Lines start_time_lines(const ClockTime& start);
Lines end_time_lines(const ClockTime& end);
// The line saying where the results were saved, the name (UTF-8) shown as given.
std::string saved_line(const std::string& shown_name);
// The five closing lines: where the results were saved, and the prompt for the last Enter.
Lines final_lines(const RunConditions& conditions, Charset charset);
// A warning that the results name was cut to the 30-byte field; no lines when it was not.
Lines cut_name_lines(const RunConditions& conditions, Charset charset);
// The last line of the interactive run.
std::string stop_line();

}  // namespace drevik
