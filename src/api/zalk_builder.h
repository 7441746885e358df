#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "api/map_editing.h"
#include "icons/effects/filter_chain.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/geometry/bounds.h"
#include "utils/geometry/float_points.h"
#include "utils/geometry/points.h"
#include "utils/markup/col_rgba.h"
#include "utils/markup/text_movie.h"
#include "world_format/records/map_records.h"
#include "world_format/values/value.h"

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
    /// For a program that is about to exit: closes the compile's files and leaves its memory to go with the process,
    /// since freeing the many small tables of a large project one by one takes a good part of a run. Only the
    /// destructor may be called after it.
    void ReleaseForExit();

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
    /// The names that `SetWarningLevel` takes, beside the warnings' numbers and ranges of them.
    static std::vector<std::string> GetWarningNames();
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

    // ---- How a map pop looks: its own edit of a var where it has one, else its type's value ----

    std::string GetMapPopName(uint32_t pop);
    std::string GetMapPopTag(uint32_t pop);
    std::string GetMapPopIconState(uint32_t pop);
    /// A resource id; 0 for a type without an icon.
    uint32_t GetMapPopIcon(uint32_t pop);
    uint8_t GetMapPopAlpha(uint32_t pop);
    uint8_t GetMapPopBlendMode(uint32_t pop);
    int16_t GetMapPopPlane(uint32_t pop);
    float GetMapPopLayer(uint32_t pop);
    uint8_t GetMapPopDir(uint32_t pop);
    /// The index of the dir among the directions of an icon state.
    uint8_t GetMapPopIDir(uint32_t pop);
    bool GetMapPopOpacity(uint32_t pop);
    bool GetMapPopDensity(uint32_t pop);
    uint8_t GetMapPopLighting(uint32_t pop);
    uint16_t GetMapPopAppearanceFlags(uint32_t pop);
    ColRGBA GetMapPopColor(uint32_t pop);
    /// 20 floats that last until the next call; null when `GetMapPopColor` and `GetMapPopAlpha` say it all.
    const float* GetMapPopColorMatrix(uint32_t pop);
    /// False when the pop is not transformed.
    bool GetMapPopTransform(uint32_t pop, float transform[6]);
    /// Null when the pop has no filters, or they cannot be read.
    std::unique_ptr<FilterChain> GetMapPopFilters(uint32_t pop);
    /// The underlays, then the overlays, as pops; `kNoId` stands for one that is no type.
    void GetMapPopOverlays(uint32_t pop, std::vector<uint32_t>& pops, int& underlayCount);
    uint8_t GetMapPopPixelOffsets(uint32_t pop, PixelOffsets* offsets);
    uint8_t GetMapPopStepOffsets(uint32_t pop, CartesianPoint* step, SimpleBounds* bounds, float* stepSize);
    /// How the pop shows on a map of text.
    void GetMapPopText(uint32_t pop, TmovieFrame* frame);

    // ---- The editor's edits of a pop's vars. A refusal is a message that lasts until the same call is made again;
    // success is null. ----

    /// Null for an unknown pop.
    std::unique_ptr<MapPopEditBuf> GetMapPopEditBuf(uint32_t pop);
    const char* EditMapPopVar(MapPopEditBuf* buffer, const char* name, const char* value);
    const char* EditMapPopVar(VarEditBuf* var, const char* value);
    const char* EditMapPopPopListVar(MapPopEditBuf* buffer, const char* name, const uint32_t* pops, uint16_t count);
    const char* EditMapPopPopListVar(VarEditBuf* var, const uint32_t* pops, uint16_t count);
    /// Makes a pop of the edits. `inPlace` changes the buffer's own pop, and with it every cell that holds it. `status`
    /// becomes 0 on failure.
    const char* CompileMapPopEditBuf(MapPopEditBuf* buffer, uint32_t* pop, bool inPlace, int* status);
    void FreeMapPopEditBuf(std::unique_ptr<MapPopEditBuf> buffer);

    // ---- The object tree, as the editor walks it: one cursor, which a new parse leaves on nothing ----

    bool ProbeCdRoot();
    /// False, leaving the cursor on nothing, when no node has the path.
    bool ProbeCd(uint32_t pathId);
    bool ProbeCdChild(uint16_t index);
    /// From the root the cursor goes to nothing.
    bool ProbeCdParent();
    uint16_t ProbeGetChildCount();
    /// Lasts until the next call; null without a cursor.
    const NodeInfo* ProbeGetInfo();
    /// Null without a cursor or for a node without a name.
    const char* ProbeGetName();
    uint32_t ProbeGetPathId();
    std::string ProbeGetPath();
    /// The path id of what the node's value names, when it is a path; 0 otherwise.
    uint32_t ProbeGetLink();
    /// The node's value as source text; lasts until the next call. Null when there is none.
    const char* ProbeGetRhs();

    // ---- Around a compile ----

    /// The definitions that every project begins with.
    static std::string StdDefQX();
    /// Reads the header of a compiled world. False, with both outputs 0, when it has none.
    static bool GetInfoDB(const char* path, uint32_t* version, bool* debug);
    /// Writes "include.txt", which names the installed libraries that the project uses, or deletes it when there are
    /// none. 0 when it could not be written.
    int MakeIncludeFile();
    /// The hub path of the installed library whose folder holds the file.
    static std::optional<std::string> LocateSourceFileHubPackage(const char* path);
    /// Replaces `destination` by a resource file with the entries of `source`. Gives their number, 0 on failure.
    static uint32_t ImportResources(const char* destination, const char* source);
    /// The world's resource file, at the data of the resource. It belongs to the compiler. Null, with an error, when
    /// there is no such resource.
    std::FILE* LookupCache(uint32_t id, uint32_t* size);
    std::FILE* LookupCacheByCRC(uint32_t crc);
    /// Every file that the compile read or packed, by project-relative name or full path. Names may repeat.
    std::vector<std::string> GetSourceFileList();
    static const char* GetRoot() { return "/"; }
    /// The path id of "/".
    uint32_t GotoRoot();
    /// Has the next `GenDB` work out every definition again.
    void TouchRoot();

protected:
    /// The state of the compile, for a host that looks inside it.
    builder::Compilation& GetCompilation() { return *compilation; }
    const builder::Compilation& GetCompilation() const { return *compilation; }

private:
    static constexpr uint16_t kDefaultIconSize = 32;

    /// Has the compile, which copies of this builder share, report to this one. Each call that may report starts here.
    void BecomeHost();
    void BeginStep();

    std::shared_ptr<builder::Compilation> compilation;
};

}  // namespace orvak
