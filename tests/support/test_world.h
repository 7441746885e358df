#pragma once

#include <string>
#include <string_view>

#include "server/model/values/owned_value.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::test {

/// A loaded world put together by hand, with the built-in types and no procs, for as long as this object lives. Types
/// and vars must all be added before the first object is made.
class TestWorld : DebugIO {
public:
    explicit TestWorld(int maxx = 10, int maxy = 10, int maxz = 1);
    ~TestWorld() override;

    TypeId AddType(std::string_view path, TypeId parent);

    /// Both give the var's name.
    StringId DeclareVar(TypeId type, std::string_view name, Value initial = kNullValue, VarFlags flags = {});
    StringId OverrideVar(TypeId type, std::string_view name, Value initial);

    server::OwnedValue New(TypeId type, Value loc = kNullValue) const;

    /// With no reference.
    static Value Text(std::string_view text);
    static Value Turf(int x, int y, int z = 0);

    TypeId datum = kNoId;
    TypeId atom = kNoId;
    TypeId obj = kNoId;
    TypeId mob = kNoId;
    TypeId turf = kNoId;
    TypeId area = kNoId;
    TypeId image = kNoId;

    /// What the library has reported.
    std::string reports;

private:
    void DebugIO_Event(const char* text) override { reports += text; }
};

}  // namespace orvak::test
