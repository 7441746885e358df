// What the hub's answers mean to the procs that wait for them.

#include <algorithm>

#include "server/model/values/strings.h"
#include "server/procs/reply_waits.h"
#include "server/procs/upward_calls.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/number_text.h"

namespace orvak::server {
namespace {

// The modes of an exchange that are not answered with a text.
constexpr uint8_t kModesAnsweredByNumber[] = {3, 6};
constexpr uint8_t kModesAnsweredByStatus[] = {4, 5};

// The order counts: `kDone` is the lowest status of success, and whatever lies below it is
// answered with null.
enum class HubDataStatus : int32_t { kDone = 1, kPlayerData = 2, kText = 3 };

// Modes 4 and 5 ignore the text: status 200 gives the number 200, and -1 gives null. The other
// modes need a text, and give null without one.
Value HubAnswer(uint8_t mode, std::optional<std::string_view> text, int32_t status) {
    if (std::ranges::count(kModesAnsweredByStatus, mode) > 0) {
        return status >= 0 ? MakeNumberValue(static_cast<float>(status)) : kNullValue;
    }
    if (!text) return kNullValue;
    if (std::ranges::count(kModesAnsweredByNumber, mode) > 0)
        return MakeNumberValue(static_cast<float>(ParseInt32(*text).value));
    return InternStringValue(*text);
}

/// A key, a run of separators, and the data.
void StorePlayerData(std::string_view text) {
    constexpr std::string_view kSeparators = ";&";
    // For "abc;&data" the key ends at 3 and the data starts at 5. Without a separator the searches
    // give `npos`, which `substr` would throw on as a start; capped at the size, it leaves the
    // data empty.
    const size_t keyEnd = std::min(text.find_first_of(kSeparators), text.size());
    const size_t dataStart = std::min(text.find_first_not_of(kSeparators, keyEnd), text.size());
    SetClientHubData(text.substr(0, keyEnd), text.substr(dataStart));
}

Value HubDataAnswer(HubDataStatus status, std::string_view text) {
    // Player data is stored first, then answered as `kDone` is: with whether there was any text.
    if (status == HubDataStatus::kPlayerData) StorePlayerData(text);
    return status == HubDataStatus::kText ? InternStringValue(text) : MakeTruthValue(!text.empty());
}

}  // namespace

void CompleteHubReplyWait(std::optional<std::string_view> text, uint32_t key, int32_t status) {
    const ReplySource source{WaitKind::kHubReply, key};
    const ReplyWait* wait = FindReplyWait(source);
    // The mode comes from the wait's own data, so the wait is found before it is resolved. Without
    // a wait the mode counts as 0, which is answered with the text.
    ResolveReplyWait(source, HubAnswer(wait ? FloatToU8Clamped(ValueToFloat(wait->data)) : 0, text, status));
}

void CompleteHubDataReplyWait(int32_t status, std::optional<std::string_view> text, uint32_t key) {
    const bool succeeded = text && status >= ToUnderlying(HubDataStatus::kDone);
    const Value answer = succeeded ? HubDataAnswer(static_cast<HubDataStatus>(status), *text) : kNullValue;
    ResolveReplyWait({WaitKind::kHubData, key}, answer);
}

}  // namespace orvak::server
