#include "client/display/list/keep_apart.h"

#include <algorithm>
#include <cstddef>

namespace orvak::client {

namespace {

constexpr uint16_t kGroupingFlags = kKeepTogether | kKeepApart;

/// A group's extent in a run, and its master: the first of its own members (not those of a group inside it) that is
/// grouped either way; `end` when there is none.
struct IconGroup {
    size_t first = 0, last = 0;
    size_t master = 0;
};

/// The group that opens at `first`; one that never closes ends with the run.
IconGroup FindIconGroup(std::span<const AtomIcon> icons, size_t first) {
    IconGroup group{.first = first, .last = icons.size() - 1, .master = icons.size()};
    int depth = 0;
    for (size_t i = first; i < icons.size(); ++i) {
        depth += icons[i].group_open;
        if (depth == 1 && group.master == icons.size() && (icons[i].appearance_flags & kGroupingFlags)) {
            group.master = i;
        }
        depth -= icons[i].group_close;
        if (depth <= 0) {
            group.last = i;
            break;
        }
    }
    return group;
}

void LowerMarks(std::span<AtomIcon> icons) {
    if (icons.empty()) return;
    if (icons.front().group_open > 0) --icons.front().group_open;
    if (icons.back().group_close > 0) --icons.back().group_close;
}

void RaiseMarks(std::span<AtomIcon> icons) {
    if (icons.empty()) return;
    ++icons.front().group_open;
    ++icons.back().group_close;
}

/// A master that keeps apart: a group of its own when it also keeps together, else no group at all, whose inside is
/// settled as a run of its own.
void SettleKeptApart(std::span<AtomIcon> group, AtomIcon& master) {
    master.appearance_flags &= static_cast<uint16_t>(~kKeepApart);
    if (master.appearance_flags & kKeepTogether) {
        SplitKeepApart(group, true);
        return;
    }
    LowerMarks(group);
    if (group.size() >= 2) SplitKeepApart(group, false);
}

}  // namespace

void SplitKeepApart(std::span<AtomIcon> icons, bool inner) {
    if (inner) LowerMarks(icons);
    // The run still to be walked is [start, end) of `icons`: what keeps apart is cut off its front or back.
    size_t start = 0, end = icons.size();
    for (size_t at = start; at < end;) {
        std::span<AtomIcon> range = icons.subspan(start, end - start);
        const size_t local = at - start;
        if (range[local].group_open == 0) {
            ++at;
            continue;
        }
        const IconGroup found = FindIconGroup(range, local);
        const size_t length = found.last - found.first + 1;
        const bool keepsApart = found.master < range.size() && (range[found.master].appearance_flags & kKeepApart);
        if (!keepsApart) {
            const bool together = found.master < range.size() && (range[found.master].appearance_flags & kKeepTogether);
            if (together) SplitKeepApart(range.subspan(found.first, length), true);
            at = start + found.last + 1;
            continue;
        }
        if (!inner) {
            SettleKeptApart(range.subspan(found.first, length), range[found.master]);
            at = start + found.last + 1;
            continue;
        }
        if (found.last + 1 == range.size()) {
            // At the back of the group that holds it: it leaves behind the group, and nothing follows it.
            SettleKeptApart(range.subspan(found.first, length), range[found.master]);
            end = start + found.first;
            break;
        }
        // Anywhere else it moves to the front and leaves ahead of the group; what stood before it was walked already.
        const size_t masterOffset = found.master - found.first;
        std::rotate(range.begin(), range.begin() + static_cast<ptrdiff_t>(found.first),
                    range.begin() + static_cast<ptrdiff_t>(found.last + 1));
        SettleKeptApart(range.subspan(0, length), range[masterOffset]);
        at = start + found.last + 1;
        start += length;
    }
    if (inner && end > start) RaiseMarks(icons.subspan(start, end - start));
}

}  // namespace orvak::client
