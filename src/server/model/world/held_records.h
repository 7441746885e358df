#pragma once

#include <cstdint>
#include <memory>

#include "server/model/world/object_records.h"
#include "world_format/records/appearance_flags.h"

// What the model knows of the records that higher folders define. They derive from these.

namespace orvak::server {

enum class InternalKind : uint8_t {
    kZipArchive = 1,
    kIcon = 2,
    kLegacyDatabase = 3,
    kLegacyQuery = 4,
    kScriptValue = 5,
    kPlain = 6,
    kDatabase = 7,
    kQuery = 8,
    kRegex = 9,
    kFilter = 10,
    kGenerator = 11,
};

/// The native side of a built-in object. Destroyed with its last reference.
class InternalData {
public:
    virtual ~InternalData() = default;

    /// How the object reads in a text: a database's file, a query's statement, a filter's arguments.
    virtual StringId TextId() const { return kNoId; }

    /// Stores an icon in the resource cache.
    virtual ResourceId StoreAsResource() { return kNoId; }
};

struct InternalObject : Counted {
    InternalKind kind{};
    std::unique_ptr<InternalData> data;
};

/// A connected player. Its owner attaches it to `world.clients`; no release deletes it.
struct ClientRecord : Object {
    StringId key = kNoId;
    Gender gender = Gender::kNeuter;
    AppearanceId appearance = kNoId;           ///< Holds a reference.
    AppearanceId compositeAppearance = kNoId;  ///< Holds a reference.
    PixelOffsets pixelOffsets;
    std::unique_ptr<AnimationStep> animation;

    ClientRecord();
    ~ClientRecord();
};

/// An open savefile. Its owner attaches it to `world.savefiles`.
class SavefileRecord : public Counted {
public:
    virtual StringId Name() const = 0;

    /// Its count has reached zero.
    virtual void OnLastRelease() noexcept = 0;

protected:
    ~SavefileRecord() = default;
};

/// Records whose keeper counts their references by rules of its own.
class CountedPool {
public:
    virtual void IncRef(uint32_t id) noexcept = 0;
    virtual void DecRef(uint32_t id) noexcept = 0;
    virtual uint32_t RefCount(uint32_t id) const = 0;

protected:
    ~CountedPool() = default;
};

/// What a higher folder has worked out about a proc or a type and wants to keep with it.
class Attachment {
public:
    virtual ~Attachment() = default;
};

}  // namespace orvak::server
