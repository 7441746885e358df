/*
 * Runs FilterFilesByArgType over one mixed list of paths under five masks and compares what is
 * left.
 */
#include <gmock/gmock.h>

#include "client/commands/argument_types.h"

namespace orvak::client::arg_types {
namespace {

TEST(ArgumentTypes, AFileListKeepsOnlyTheFilesThatTheArgumentTakesInTheirOrder) {
    const std::vector<std::string> listed = {"art/a.png", "b.ogg", "art/", "notes.txt", "", "c.bmp", "art/tune.mid"};
    const struct {
        uint32_t mask;
        std::vector<std::string> kept;
    } kCases[] = {
        {kIcon, {"art/a.png", "c.bmp"}},
        {kSound, {"b.ogg", "art/tune.mid"}},
        {kIcon | kSound, {"art/a.png", "b.ogg", "c.bmp", "art/tune.mid"}},
        {kFile, {"art/a.png", "b.ogg", "notes.txt", "c.bmp", "art/tune.mid"}},
        {kText, {}},
    };
    for (const auto& test : kCases) {
        // The filter edits the vector it is given, so each mask needs a fresh copy. The folder
        // art/ and the empty entry drop out even under kFile.
        std::vector<std::string> paths = listed;
        FilterFilesByArgType(test.mask, paths);
        EXPECT_EQ(paths, test.kept) << test.mask;
    }
}

}  // namespace
}  // namespace orvak::client::arg_types
