#include "server/model/objects/tags.h"

#include <unordered_map>
#include <vector>

#include "server/model/values/owned_value.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_visitor.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

/// Counts no references itself. Several objects may share a tag; the one that has had it longest is found.
class TagMap : public WorldExtension {
public:
    Value TagOf(Value object) const {
        const Value* tag = tags.Find(object);
        return tag ? *tag : kNullValue;
    }

    Value ObjectWith(StringId tag) const {
        const auto found = objects.find(tag);
        return found != objects.end() ? found->second.front() : kNullValue;
    }

    void Insert(Value object, Value tag) {
        tags.FindOrAdd(object) = tag;
        objects[tag.datum].push_back(object);
    }

    /// Gives the tag that it had, or null.
    Value Remove(Value object) {
        const Value tag = tags.Remove(object).value_or(kNullValue);
        if (tag.IsNull()) return tag;
        std::vector<Value>& holders = objects[tag.datum];
        std::erase(holders, object);
        if (holders.empty()) objects.erase(tag.datum);
        return tag;
    }

    void VisitValues(ValueVisitor& visitor) override {
        struct Change {
            Value from, to, tag;
        };
        std::vector<Change> changes;
        tags.ForEach([&](Value object, Value tag) {
            Value changed = object;
            visitor(changed);
            visitor.VisitCopy(tag);
            if (changed != object) changes.push_back({object, changed, tag});
        });
        for (const Change& change : changes) Remove(change.from);
        for (const Change& change : changes) {
            if (change.to.IsNull()) {
                world.orphanedValues.push_back(change.tag);
            } else {
                Insert(change.to, change.tag);
            }
        }
    }

private:
    ValueMap tags;
    std::unordered_map<StringId, std::vector<Value>> objects;
};

TagMap& Tags() {
    return world.extensions.Get<TagMap>();
}

/// The digits and the bracket that follow "[0x".
constexpr std::string_view kRefNumberStart = "[0x";

/// "[0x", hexadecimal digits and "]": any other text in brackets names a tag.
bool IsRefNumberText(std::string_view text) {
    if (!text.starts_with(kRefNumberStart)) return false;
    const size_t end = text.find_first_not_of("0123456789abcdefABCDEF", kRefNumberStart.size());
    return end != kRefNumberStart.size() && end != std::string_view::npos && text[end] == ']';
}

Value FindValueByRefNumber(std::string_view text) {
    constexpr size_t kMaxDigits = 8;
    constexpr int kTagShift = 24;
    const ParsedNumber<uint32_t> number = ParseHexDigits(text, kMaxDigits);
    if (!number || !text.substr(number.length).starts_with(']')) return kNullValue;
    const ValueTag tag = TagFromByte(static_cast<uint8_t>(number.value >> kTagShift));
    const Value value = MakeTypedValue(number.value & kMaxTableSize, tag);
    return tag != ValueTag::kNull && ValueRefExists(value) ? value : kNullValue;
}

}  // namespace

void SetObjectTag(Value object, Value tag) {
    const Value oldTag = Tags().Remove(object);
    if (tag.IsString() && !StringText(tag.datum).empty()) {
        ValueIncRef(object);
        ValueIncRef(tag);
        Tags().Insert(object, tag);
    }
    if (oldTag.IsNull()) return;
    ValueDecRef(oldTag);
    ValueDecRef(object);
}

Value GetObjectTag(Value object) {
    return Tags().TagOf(object);
}

Value FindTaggedValue(std::string_view text) {
    if (IsRefNumberText(text)) return FindValueByRefNumber(text.substr(kRefNumberStart.size()));
    if (text.starts_with('[')) {
        const size_t end = text.find(']');
        if (end == text.npos) return kNullValue;
        text = text.substr(0, end).substr(text.find_first_not_of('['));
    }
    return Tags().ObjectWith(FindStringId(text));
}

}  // namespace orvak::server
