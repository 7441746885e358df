#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace orvak::pager {

/// A text of hub records, one per line. Lines end with CR, LF or any run of them.
///
/// A filler stores every line but the last as a record of its own, with `StoreEarlierLines`, and then the last line
/// with the arguments that it was given. While it works through a long text, the progress callback of `LocalDB` hears
/// of every hundredth line, and of the end.
class RecordLines {
public:
    explicit RecordLines(std::string_view text);

    /// The number of lines that are not empty.
    static int Count(std::string_view text);

    void StoreEarlierLines(const std::function<void(std::string_view line)>& store);
    /// The last line. None when the text holds no line, or ends with a line break: an empty record stores nothing.
    std::optional<std::string_view> LastLine() const { return last; }
    /// Tells the progress callback that the text is done, once the last record is stored.
    void ReportDone() const;

private:
    std::string_view rest;
    std::optional<std::string_view> last;
    int total = 0;
    int counter = 0;
};

}  // namespace orvak::pager
