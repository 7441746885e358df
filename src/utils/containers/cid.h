#pragma once

#include <cstdint>

namespace orvak {

/// What the index of a `Cid` means. The client's display and panel code has further values of its own.
enum class CidKind : uint8_t {
    kNone = 0,
    kMob = 1,
    kObj = 2,
    kTurf = 3,  ///< On the player's level: x in the low 16 bits, y in the high.
    kVerb = 4,
    kClientCommand = 5,
    kWholeNumber = 6,  ///< The number itself.
    kLiteralText = 7,  ///< A quoted word, or the rest of the line.
    kFileName = 8,     ///< A file name in single quotes.
    kWorldList = 9,    ///< Objects anywhere in the world, still to be asked for: the type mask.
    kQuote = 10,       ///< The character itself.
    kLocalKey = 11,
    kArea = 12,
    kResource = 13,
    kWorldString = 14,   ///< A text of the world's string table, by its id.
    kTurfIndex = 15,     ///< By its place in the whole map.
    kClientObject = 16,  ///< The client itself, as a verb's source.
    kServerList = 17,    ///< Objects of a list that the world keeps, still to be asked for: range and type mask.
    kNumber = 18,        ///< The bits of a float.
    kWorldObject = 20,   ///< A reference of the world's own kind 9, which the client keeps no table of.
    kAppearance = 21,
    kText = 22,           ///< In the client's table of literal texts.
    kInputPrompt = 23,    ///< The open prompt of the world's question: its id.
    kUnmatchedWord = 24,  ///< A word that named nothing.
    kBareWord = 27,       ///< A word taken as it stands.
    kServerWord = 28,     ///< A word that the world will resolve.
    kCommandText = 29,    ///< The rest of the line.
    kNullReference = 31,  ///< A reference word to the null object.
    kEffect = 32,         ///< One of the client's own effects on the map, by its index in their table.
    kAlias = 25,
    kMacro = 26,
};

/// The client's reference to anything that a player can see, click, name or type.
struct Cid {
    static constexpr uint32_t kNoIndex = 0xFFFF;

    CidKind kind = CidKind::kNone;
    uint32_t index = kNoIndex;

    static constexpr Cid Null() { return {}; }
    constexpr void Clear() { *this = {}; }
    /// Whatever the index.
    constexpr bool IsNull() const { return kind == CidKind::kNone; }
    /// The two kinds of turf reference are never equal here; only the client can match them.
    constexpr bool operator==(const Cid&) const = default;
};

constexpr Cid MakeNullCid() {
    return {};
}
constexpr Cid MakeMobCid(uint32_t index) {
    return {CidKind::kMob, index};
}
constexpr Cid MakeObjCid(uint32_t index) {
    return {CidKind::kObj, index};
}
constexpr Cid MakeTurfCid(uint16_t x, uint16_t y) {
    return {CidKind::kTurf, x | uint32_t{y} << 16};
}
constexpr Cid MakeTurfIndexCid(uint32_t mapIndex) {
    return {CidKind::kTurfIndex, mapIndex};
}
constexpr Cid MakeAreaCid(uint32_t index) {
    return {CidKind::kArea, index};
}

}  // namespace orvak
