#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "server/model/values/owned_value.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "utils/containers/flags.h"
#include "world_format/code/fixed_names.h"
#include "world_format/values/value.h"

namespace orvak::server {

/// The kinds of value that have built-in vars or methods.
enum class Receiver : uint16_t {
    kTurf = 1 << 0,
    kObj = 1 << 1,
    kMob = 1 << 2,
    kArea = 1 << 3,
    kImage = 1 << 4,
    kDatum = 1 << 5,
    kClient = 1 << 6,
    kWorld = 1 << 7,
    kList = 1 << 8,  ///< Plain or special.
    kSavefile = 1 << 9,
    kAppearance = 1 << 10,
    kProc = 1 << 11,
    kOther = 1 << 12,
};

using Receivers = Flags<Receiver>;

inline constexpr Receivers kMovables{Receiver::kObj, Receiver::kMob};
inline constexpr Receivers kAtoms = kMovables | Receiver::kTurf | Receiver::kArea;
inline constexpr Receivers kAnyReceiver = Receivers::FromBits(2 * ToUnderlying(Receiver::kOther) - 1);

constexpr Receiver ReceiverOf(Value value) {
    switch (value.tag) {
        case ValueTag::kTurf: return Receiver::kTurf;
        case ValueTag::kObj: return Receiver::kObj;
        case ValueTag::kMob: return Receiver::kMob;
        case ValueTag::kArea: return Receiver::kArea;
        case ValueTag::kImage: return Receiver::kImage;
        case ValueTag::kDatum: return Receiver::kDatum;
        case ValueTag::kClient: return Receiver::kClient;
        case ValueTag::kWorld: return value == kWorldValue ? Receiver::kWorld : Receiver::kOther;
        case ValueTag::kSavefile: return Receiver::kSavefile;
        case ValueTag::kAppearance: return Receiver::kAppearance;
        case ValueTag::kProc: return Receiver::kProc;
        default: return IsListTag(value.tag) ? Receiver::kList : Receiver::kOther;
    }
}

/// Finds a built-in by its receiver and its name in two loads. A `Row` has `name`, `receivers` and `sinceVersion`, and
/// lives for ever. Of two rows for the same pair, the one with fewer receivers holds.
template <typename Row>
class ReceiverTable {
public:
    void Add(std::span<const Row> more) {
        for (const Row& row : more) {
            for (size_t kind = 0; kind < kKinds; ++kind) {
                const Row*& slot = rows[kind][row.name];
                const auto receiver = static_cast<Receiver>(1 << kind);
                if (row.receivers.Has(receiver) && (!slot || Breadth(row) < Breadth(*slot))) slot = &row;
            }
        }
    }

    /// Null also when the running world is older than the built-in.
    const Row* Find(Receiver receiver, StringId name) const {
        const Row* row = name < kFixedNameCount ? rows[std::countr_zero(ToUnderlying(receiver))][name] : nullptr;
        return row && WorldVersion() >= row->sinceVersion ? row : nullptr;
    }

private:
    static constexpr size_t kKinds = std::popcount(kAnyReceiver.Bits());

    static int Breadth(const Row& row) { return std::popcount(row.receivers.Bits()); }

    std::array<std::array<const Row*, kFixedNameCount>, kKinds> rows{};
};

/// A number as the result of a built-in.
inline OwnedValue NumberResult(auto number) {
    return OwnedValue::Adopt(MakeNumberValue(static_cast<float>(number)));
}

/// Null for `kNoId`.
inline OwnedValue StringResult(StringId text) {
    return OwnedValue(MakeStringValue(text));
}

inline OwnedValue TextResult(std::string_view text) {
    return OwnedValue(InternStringValue(text));
}

}  // namespace orvak::server
