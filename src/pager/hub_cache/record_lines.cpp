/*
 * Walks a record text line by line, passing views into it to the store function and reporting
 * progress through the shared callback. `StoreEarlierLines` has to run before `LastLine` and
 * `ReportDone`, which read what it leaves behind.
 */
#include "pager/hub_cache/record_lines.h"

#include <algorithm>

#include "pager/hub_cache/shared_connection.h"

namespace orvak::pager {
namespace {

constexpr std::string_view kLineBreaks = "\r\n";
constexpr int kLinesPerProgressCall = 100;

std::string_view SkipLineBreaks(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(kLineBreaks), text.size()));
}

void CallIdleCallback(double fraction) {
    const SharedConnection& shared = TheSharedConnection();
    if (shared.idleCallback) shared.idleCallback(shared.idleMessage.value_or(""), fraction);
}

}  // namespace

RecordLines::RecordLines(std::string_view text) : rest(SkipLineBreaks(text)) {
    total = Count(rest);
}

int RecordLines::Count(std::string_view text) {
    int lines = 0;
    for (text = SkipLineBreaks(text); !text.empty(); text = SkipLineBreaks(text)) {
        ++lines;
        text.remove_prefix(std::min(text.find_first_of(kLineBreaks), text.size()));
    }
    return lines;
}

// With lines a, b and c, a and b are stored and c is left as the last line; if a break follows c,
// all three are stored and there is no last line.
void RecordLines::StoreEarlierLines(const std::function<void(std::string_view line)>& store) {
    if (rest.empty()) return;
    for (size_t end = rest.find_first_of(kLineBreaks); end != std::string_view::npos;
         end = rest.find_first_of(kLineBreaks)) {
        store(rest.substr(0, end));
        // Lines are counted only while a callback is set. The 100th of 250 lines reports 0.4.
        if (TheSharedConnection().idleCallback && ++counter % kLinesPerProgressCall == 0) {
            CallIdleCallback(static_cast<double>(counter) / total);
        }
        rest = SkipLineBreaks(rest.substr(end));
        if (rest.empty()) return;
    }
    last = rest;
}

void RecordLines::ReportDone() const {
    // A single line without a break never raises the counter, so it reports nothing.
    if (TheSharedConnection().idleCallback && counter + 1 > 1) CallIdleCallback(1.0);
}

}  // namespace orvak::pager
