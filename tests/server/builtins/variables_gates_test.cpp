/*
 * Changes the version that a running world claims to be compiled for, then reads and writes vars
 * by name through script and compares the text that comes back. Each check goes from C++ through a
 * world proc to D.vars[name], and returns as the var's value or as the name of the runtime error.
 * The version sits in the shared world header, so each test saves it first and puts it back at the
 * end.
 */
#include <gmock/gmock.h>

#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "support/test_server.h"

namespace orvak::server {
namespace {

// Any kind but "world" and "list" gives a new /obj, which is how "obj" works. A caught error comes
// back as its name, so the tests compare refusals as plain text, and a null read becomes "".
constexpr char kWorld[] = R"(
/proc/Pick(kind)
	switch(kind)
		if("world") return world
		if("list") return list()
	return new /obj
/world/proc/Read(kind, name)
	var/datum/D = Pick(kind)
	try
		return "[D.vars[name]]"
	catch(var/exception/refusal)
		return refusal.name
/world/proc/Write(kind, name)
	var/datum/D = Pick(kind)
	try
		D.vars[name] = 1
		return "written"
	catch(var/exception/refusal)
		return refusal.name
)";

class VarGatesTest : public testing::Test {
protected:
    VarGatesTest() { server.Start(kWorld); }

    std::string Read(std::string_view kind, std::string_view name) { return Call("Read", kind, name); }
    std::string Write(std::string_view kind, std::string_view name) { return Call("Write", kind, name); }

    std::string Call(const char* proc, std::string_view kind, std::string_view name) {
        const OwnedValue first(InternStringValue(kind));
        const OwnedValue second(InternStringValue(name));
        const Value args[] = {first.Get(), second.Get()};
        // The result stays owned until its text has been copied into the returned std::string.
        const auto result =
            OwnedValue::Adopt(CallProcByName(kNullValue, kServerQuery, InternPermanentString(proc), kWorldValue, args));
        return std::string(StringText(IdIfType(result.Get(), ValueTag::kString)));
    }

    test::TestServer server;
};

// A var that came with a later version is not there for a world compiled before it.
TEST_F(VarGatesTest, AVarIsBuiltInFromItsVersionOn) {
    const struct {
        const char* kind;
        const char* name;
        // The first version that has the var: plane reads "0" at 509 and is undefined at 508.
        uint32_t since;
        const char* value;
        const char* before;
    } rows[] = {
        {"obj", "plane", 509, "0", "undefined variable /obj/var/plane"},
        {"obj", "alpha", 500, "255", "undefined variable /obj/var/alpha"},
        {"obj", "pixel_w", 511, "0", "undefined variable /obj/var/pixel_w"},
        // Before the unknown vars of the world were errors, they read as null.
        {"world", "movement_mode", 514, "0", ""},
    };
    const uint32_t compiled = WorldVersion();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        world.header.format.worldVersion = row.since;
        EXPECT_EQ(Read(row.kind, row.name), row.value);
        world.header.format.worldVersion = row.since - 1;
        EXPECT_EQ(Read(row.kind, row.name), row.before);
    }
    // A failed EXPECT_EQ does not end the test, so this line is reached even when a row fails.
    world.header.format.worldVersion = compiled;
}

// Older worlds read an unknown name of the world or a list as null; a list refuses its write, the world ignores it.
TEST_F(VarGatesTest, AnUnknownNameOfTheWorldOrAListIsUndefinedFromItsVersionOn) {
    constexpr uint32_t kUndefinedSince = 515;
    const struct {
        const char* kind;
        const char* readBefore;
        const char* writeBefore;
        const char* undefined;
    } rows[] = {
        {"world", "", "written", "undefined variable world/var/nothing"},
        {"list", "", "Cannot write to list.nothing.", "undefined variable list/var/nothing"},
    };
    const uint32_t compiled = WorldVersion();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        world.header.format.worldVersion = kUndefinedSince - 1;
        EXPECT_EQ(Read(row.kind, "nothing"), row.readBefore);
        // At 514 "written" only shows that the assignment raised no error; the list's refusal
        // arrives through the catch.
        EXPECT_EQ(Write(row.kind, "nothing"), row.writeBefore);
        world.header.format.worldVersion = kUndefinedSince;
        EXPECT_EQ(Read(row.kind, "nothing"), row.undefined);
        EXPECT_EQ(Write(row.kind, "nothing"), row.undefined);
    }
    world.header.format.worldVersion = compiled;
}

}  // namespace
}  // namespace orvak::server
