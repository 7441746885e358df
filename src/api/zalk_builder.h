#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "utils/diagnostics/debug_io.h"
#include "utils/geometry/float_points.h"
#include "utils/geometry/points.h"
#include "world_format/map_records.h"
#include "world_format/value.h"

namespace orvak {

namespace builder {
class Compilation;
}

/// What one map cell holds, as map pop ids. `kNoId` stands for the world's default turf or area.
struct MapCellPops {
    uint32_t turf = kNoId;
    uint32_t area = kNoId;
    std::span<const uint32_t> objects;  ///< Objs, mobs, icons, and the turfs that lie beneath `turf`.
};

/// The compiler, as a front end sees it. The front end derives from it, supplies the host callbacks and keeps the map.
///
/// A copy shares the original's state. All calls and callbacks, of all builders, run on one thread, and a callback
/// calls no other builder. Texts are UTF-8. The resource file and the public-symbol file are looked for
/// in the working folder, which should therefore be the project's.
class ZalkBuilder : public DebugIO {
public:
    // The error level.
    static constexpr int8_t kNoErrors = 0;
    static constexpr int8_t kErrors = 1;
    static constexpr int8_t kHalted = 2;

    // For `SetWarningLevel`.
    static constexpr uint8_t kLevelIgnore = 0;
    static constexpr uint8_t kLevelWarn = 1;
    static constexpr uint8_t kLevelError = 2;

    /// For `SetWarnFlags`: warn when a world is saved whose project does not set `map_format`.
    static constexpr uint32_t kAdviseMapFormat = 0x1;

    ZalkBuilder();
    ZalkBuilder(const ZalkBuilder&) = default;
    ZalkBuilder& operator=(const ZalkBuilder&) = default;
    ~ZalkBuilder() override;

    // ---- Host callbacks ----

    void DebugIO_Event(const char* text) override { OutputText(text); }

    /// Progress and diagnostics. One diagnostic arrives in several pieces, through both of these.
    virtual void OutputText(const char* text) = 0;
    virtual void OutputError(const char* text) = 0;
    /// A map names a type that the project does not have.
    virtual void NoteUndefinedType(const char* path) = 0;

    /// Each generation tells the host the world's display settings.
    virtual uint16_t GetMapFormat() { return 0; }
    virtual void SetMapFormat(uint16_t /*format*/) {}
    virtual void GetMapIconSize(uint16_t* width, uint16_t* height) { *width = *height = kDefaultIconSize; }
    virtual void SetMapIconSize(uint16_t /*width*/, uint16_t /*height*/) {}
    virtual uint8_t GetMovementMode() { return 0; }
    virtual void SetMovementMode(uint8_t /*mode*/) {}

    /// During `UpdateDB`, for each type that can be placed: its icon, if it has one, and then its pop.
    virtual void NoteMapPopIcon(uint32_t icon) = 0;
    virtual void NoteMapPop(uint32_t pop) = 0;
    virtual void SetDefaultTurfArea(uint32_t turfPop, uint32_t areaPop) = 0;

    /// Coordinates count from 0, and y from the bottom row.
    virtual void SetMapCell(uint16_t x, uint16_t y, uint16_t z, const MapCellPops& pops) = 0;
    /// The objects need only last until the next call.
    virtual MapCellPops GetMapCell(uint16_t x, uint16_t y, uint16_t z) = 0;
    /// Replaces the map by an empty one.
    virtual void SetMapSize(MapSize size) = 0;
    virtual MapSize GetMapSize() = 0;
    /// Grows the map, keeping its contents.
    virtual void ResizeMap(MapSize size) = 0;

    // ---- Compiling. Each step starts from a clean error level, and answers whether it still is. ----

    /// Parses the project, generates its world and loads the maps that it includes.
    bool LoadDB(const char* path);
    /// The map editor's refresh: types and vars only. No proc is compiled and no map is loaded.
    bool UpdateDB(const char* path);
    /// Generates again from what was parsed. The pops on the host's map belong to the world that this discards.
    bool GenDB(const char* path);
    /// Writes the world file and the public-symbol file, whatever errors came before. A failure leaves the old world.
    bool SaveDB(const char* path);
    /// Forgets the project, but not the macros and warning levels that the host gave.
    void ClearDB();

    /// Replace the host's map by a map file, or write it to one.
    bool LoadQXP(const char* path);
    bool SaveQXP(const char* path);

    /// The folders that the project's FILE_DIR definitions name, in the order in which resources are looked for.
    std::vector<std::string> GetResourceDirs();

    // ---- Status and options ----

    int8_t GetErrDB() const;
    /// `kNoErrors` resets the level; any other value can only raise it.
    void SetErrDB(int8_t level);
    bool GetHaltDB() const { return GetErrDB() == kHalted; }
    /// Called from a callback, stops the running step.
    void SetHaltDB() { SetErrDB(kHalted); }
    /// Everything since the last `LoadDB` or `UpdateDB`.
    void GetErrorCounts(int32_t* errors, int32_t* warnings) const;

    /// The next generation ignores the macro DEBUG.
    void SetReleaseFlag();
    /// The next generation starts a new resource file.
    void SetCleanCompileFlag();
    void SetVerboseFlag(bool verbose);
    /// Diagnostics name files by their full paths.
    void SetVerbosePathFlag(bool fullPaths);
    void SetWarnFlags(uint32_t flags);
    void SetWarningLevel(const char* name, uint8_t level);
    /// A null value defines a macro without a body.
    void AddCommandLineMacro(const char* name, const char* value);

    // ---- Map pops: a type or an icon file with var edits. Equal pops share an id, and `kNoId` is none. ----

    /// Empty for a value that is no type.
    std::string GetTypePathStr(Value type);
    Value GetMapPopType(uint32_t pop);
    uint8_t GetMapPopRefType(uint32_t pop);
    /// The pop of the same type that has no edits.
    uint32_t GetMapPopBaseType(uint32_t pop);
    /// Every pop of the same type, this one included.
    std::vector<uint32_t> GetMapPopSiblings(uint32_t pop);
    /// `/obj/door`, or `/obj/door{dir=4; name="gate"}`.
    std::string GetMapPopTypeStr(uint32_t pop, bool withEdits);

    uint32_t PathToMapPop(uint32_t pathId);
    /// From a constant expression: a type, with or without edits, or the text of a type's path.
    uint32_t StrToMapPop(const char* text);
    /// From a file literal, in its single quotes.
    uint32_t IconMapPopFromFile(const char* text);
    uint32_t IconMapPopFromMapPop(uint32_t pop);

    /// The pop with other offsets, or without any.
    uint32_t MapPopSetPixels(uint32_t pop, const PixelOffsets& pixels, const CartesianPoint& step);
    uint32_t MapPopResetPixels(uint32_t pop);

    /// The editor's scratch pop, which keeps its id while its contents change. The second form copies a pop into it.
    uint32_t GetTempPop();
    uint32_t GetTempPop(uint32_t pop);
    uint32_t TempPopToPerm();

private:
    static constexpr uint16_t kDefaultIconSize = 32;

    /// Has the compiler's stages work on this builder's state.
    void Activate();
    void BeginStep();

    std::shared_ptr<builder::Compilation> compilation;
};

}  // namespace orvak
