/*
 * Fills the server's global world tables by hand, so that tests can make objects without a
 * compiled world. The constructor clears the tables, loads the fixed names, adds the built-in
 * types with parents first, and then sizes the map. Tests add types and vars next and make objects
 * with New last. Since the tables are global and the destructor clears them, two of these worlds
 * must not live at once.
 */
#include "support/test_world.h"

#include <algorithm>
#include <vector>

#include "server/model/objects/creation.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"

namespace orvak::test {

using namespace server;

namespace {

std::vector<uint32_t> WordsOf(IdArrayId array) {
    // A copy, because the callers extend the words and store them as a new permanent array.
    return {IdArrayItems(array).begin(), IdArrayItems(array).end()};
}

}  // namespace

TestWorld::TestWorld(int maxx, int maxy, int maxz) {
    FreeWorldTables();
    for (StringId id = 0; id < kFixedNameCount; ++id) std::ignore = AddLoadedString(id, kFixedNameTexts[id]);
    AllocListId();

    datum = AddType("/datum", kNoId);
    atom = AddType("/atom", datum);
    const TypeId movable = AddType("/atom/movable", atom);
    obj = AddType("/obj", movable);
    mob = AddType("/mob", movable);
    turf = world.settings.turf = AddType("/turf", atom);
    area = world.settings.area = AddType("/area", atom);
    image = world.settings.imageType = AddType("/image", datum);

    ApplyIconSize();
    world.isLoaded = true;
    ResizeMap(maxx, maxy, maxz);
}

TestWorld::~TestWorld() {
    FreeWorldTables();
}

TypeId TestWorld::AddType(std::string_view path, TypeId parent) {
    const auto id = static_cast<TypeId>(world.types.size());
    Type& type = world.types.emplace_back();
    type.path = InternPermanentString(path);
    // In "/atom/movable" the last slash is at 5, so the name is "movable". A path without a slash
    // is taken whole, since npos + 1 is 0.
    type.name = InternPermanentString(path.substr(path.rfind('/') + 1));
    type.parent = parent;
    if (GetTypeBaseTag(id) == ValueTag::kMobType) world.mobTypes.push_back({.type = id});
    return id;
}

StringId TestWorld::DeclareVar(TypeId type, std::string_view name, Value initial, VarFlags flags) {
    std::vector<uint32_t> words = WordsOf(world.types[type].declarations);
    // Declarations are a flat list of pairs, id and then flags. The new id is the size of varNames
    // before it grows, so varValues and varNames must each gain one entry below to stay in step.
    words.insert(words.end(), {static_cast<VarDefId>(world.varNames.size()), flags.Bits()});
    world.types[type].declarations = AddPermanentIdArray(words);
    ValueAssign(world.varValues.emplace_back(), initial);
    return world.varNames.emplace_back(InternPermanentString(name));
}

StringId TestWorld::OverrideVar(TypeId type, std::string_view name, Value initial) {
    // The var must have been declared before, as the iterator is both measured for the id and
    // dereferenced for the result.
    const auto definition = std::ranges::find(world.varNames, InternPermanentString(name));
    std::vector<uint32_t> words = WordsOf(world.types[type].overrides);
    AppendKeyedValue(words, {static_cast<VarDefId>(definition - world.varNames.begin()), initial});
    world.types[type].overrides = AddPermanentIdArray(words);
    return *definition;
}

OwnedValue TestWorld::New(TypeId type, Value loc) const {
    return CreateInstance(kNullValue, MakeTypePathValue(type), {&loc, 1});
}

Value TestWorld::Text(std::string_view text) {
    return InternStringValue(text);
}

Value TestWorld::Turf(int x, int y, int z) {
    return GetTurfAt({x, y, z});
}

}  // namespace orvak::test
