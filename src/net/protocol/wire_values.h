#pragma once

#include <cstdint>
#include <string_view>

#include "utils/containers/flags.h"
#include "world_format/values/ids.h"

// The pieces that several messages are made of.

namespace orvak {

enum class ObjectCodeKind : uint8_t {
    kNull = 0,
    kObj = 1,
    kMob = 2,
    kTurfAtPoint = 3,  ///< x in the low half of the id and y in the high one, on the level of the player's eye.
    kArea = 4,
    kResource = 5,
    kString = 6,
    kTurf = 7,
    kOwnClient = 8,
    kPackedValue = 9,  ///< The tag in the top byte of the id.
    kNumber = 10,
};

/// How a message names a value.
struct ObjectCode {
    static constexpr int kTagShift = 24;

    ObjectCodeKind kind = ObjectCodeKind::kNull;
    uint32_t id = kNoId;

    void Layout(auto& wire) { wire(kind, id); }
    friend bool operator==(ObjectCode, ObjectCode) = default;
};

/// A verb's id, in the width that the link settled on.
struct VerbNumber {
    uint32_t id = kNoId;
    void Layout(auto& wire) { wire.VerbId(id); }
    friend bool operator==(VerbNumber, VerbNumber) = default;
};

enum class ArgumentKind : uint8_t {
    kObject = 0,
    kNumber = 1,
    kText = 2,     ///< Its text macros are translated.
    kName = 3,     ///< To be matched against the objects that the argument may be.
    kRawText = 4,  ///< Taken as it is.
};

/// An argument of a verb, or the answer to a prompt.
struct CommandArgument {
    ArgumentKind kind = ArgumentKind::kObject;
    ObjectCode object;
    float number = 0;
    std::string_view text;
    uint16_t nameTypes = 0;     ///< The low bits of the `InputTypes` that a name may match.
    uint32_t nameVerb = kNoId;  ///< The verb whose argument lists the candidates; without one, the whole world does.

    void Layout(auto& wire) {
        wire(kind);
        switch (kind) {
            case ArgumentKind::kObject: return wire(object);
            case ArgumentKind::kNumber: return wire(number);
            case ArgumentKind::kName:
                wire(nameTypes);
                wire.VerbId(nameVerb);
                [[fallthrough]];
            case ArgumentKind::kText:
            case ArgumentKind::kRawText: return wire(text);
        }
    }
};

/// What the player's program shows and plays.
enum class EffectFlag : uint8_t { kGraphics = 0x2, kMusic = 0x4, kSound = 0x8, kLinks = 0x20 };

using EffectFlags = Flags<EffectFlag>;

/// What the player's program is to do with a file.
enum class FileAction : uint8_t {
    kSave = 0,
    kRun = 1,
    kKey = 2,
    kBrowseFile = 3,
    kBrowseResource = 4,
    kExport = 5,
    kBrowseText = 7,
    kLoadResource = 8,
    kOutputFile = 9,
};

/// The kinds of request that the server can withdraw.
enum class CancelCode : uint8_t {
    kPrompt = 0,
    kAlert = 1,
    kWindowQuery = 3,
    kTextMeasure = 4,
    kSoundQuery = 5,
    kPlatformCall = 6,
    kRender = 7,
};

}  // namespace orvak
