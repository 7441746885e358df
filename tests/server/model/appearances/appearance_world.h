/*
 * Sets up a 3 by 3 map with a mutable appearance type and a matrix type, and gives tests short
 * ways to build script values. Each value made here is put in `held`, which owns it, while the
 * test gets a plain `Value` that is good only as long as that owner. Counts of live records are
 * therefore exact after `ReleaseAll`, which tests use to prove that nothing leaks.
 */
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/model/appearances/atom_appearance.h"
#include "server/model/hosting/server_log.h"
#include "server/model/objects/creation.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "support/temp_folder.h"
#include "support/test_world.h"
#include "world_format/values/value_words.h"

namespace orvak::server {

/// A small world without procs, and shorthands for script values. What they make lives until `ReleaseAll` or the end of
/// the test.
class AppearanceWorld : public testing::Test {
protected:
    AppearanceWorld() {
        // The engine tells these types by their flags, not by their paths, so the flags must be
        // set before an image or matrix is made.
        world.types[mutableType].typeFlags = {TypeFlag::kImage, TypeFlag::kSpecial};
        world.types[matrixType].typeFlags = TypeFlag::kMatrix;
        for (const char* name : {"a", "b", "c", "d", "e", "f"}) program.DeclareVar(matrixType, name);
    }

    // Values are released before the reports are compared, so a complaint raised by the release
    // fails the test as well.
    ~AppearanceWorld() override {
        ReleaseAll();
        EXPECT_EQ(program.reports, "");
    }

    // The result is a copy of the value, so it stays usable when `held` grows and moves its
    // elements. It must not be used after `ReleaseAll`.
    Value Hold(OwnedValue value) { return held.emplace_back(std::move(value)).Get(); }
    void ReleaseAll() { held.clear(); }

    static Value Number(float number) { return MakeNumberValue(number); }
    Value Text(std::string_view text) { return Hold(OwnedValue(InternStringValue(text))); }
    Value List(std::initializer_list<Value> items) { return Hold(NewList({items.begin(), items.size()})); }
    Value MakeObj(Value loc = kNullValue) { return Hold(program.New(program.obj, loc)); }

    Value Numbers(std::initializer_list<float> numbers) {
        const Value list = List({});
        for (const float number : numbers) AppendListItem(*GetList(list), Number(number));
        return list;
    }

    Value Associations(std::initializer_list<std::pair<std::string_view, Value>> entries) {
        const Value list = List({});
        for (const auto& [key, value] : entries) SetListAssociation(*GetList(list), Text(key), value);
        return list;
    }

    // Dereferences without a check, so the value must have an appearance.
    static const PooledAppearance& Look(Value atom) { return *GetValueAppearance(atom); }
    // The view owns no text: with a temporary `value`, use it within the same expression.
    static std::string_view TextOf(const OwnedValue& value) {
        return StringText(IdIfType(value.Get(), ValueTag::kString));
    }
    // Copies the ids out, so the result does not depend on later changes to the array table.
    static std::vector<uint32_t> Items(IdArrayId array) {
        return {IdArrayItems(array).begin(), IdArrayItems(array).end()};
    }

    /// How many appearances there are beyond those of the empty map.
    uint32_t NewAppearanceCount() const { return world.appearances.LiveCount() - mapAppearanceCount; }

    /// What `action` logs, which is where runtime errors go while no proc runs.
    template <typename Action>
    static std::string LogOf(Action action) {
        const test::TempFolder folder;
        EXPECT_TRUE(SetServerLogFile(folder.Path("log")));
        action();
        // The log is set anew before the file is read and before `folder` goes out of scope.
        EXPECT_TRUE(SetServerLogFile(""));
        return folder.Read("log");
    }

    // The order of these members matters: the types are added to `program`, and the count is taken
    // last. It precedes any object a derived fixture makes, so those objects' looks count as new.
    test::TestWorld program{3, 3, 1};
    const TypeId mutableType = program.AddType("/mutable_appearance", program.image);
    const TypeId matrixType = program.AddType("/matrix", program.datum);
    const uint32_t mapAppearanceCount = world.appearances.LiveCount();

private:
    std::vector<OwnedValue> held;
};

}  // namespace orvak::server
