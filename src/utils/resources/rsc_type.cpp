#include "utils/resources/rsc_type.h"

#include <algorithm>

#include "utils/files/paths.h"

namespace orvak {
namespace {

struct TypeExtensions {
    RscType type;
    std::string_view given;
    std::string_view recognised;  ///< Empty for the types that only the program itself makes.
};

constexpr TypeExtensions kTypes[] = {
    {RscType::kMusic, ".midi", ".mid|.midi|.mod|.s3m|.xm|.it|.oxm"},
    {RscType::kSound, ".wav", ".wav|.ogg|.raw|.wma|.aiff|.mp3"},
    {RscType::kIcon, ".qxi", ".qxi"},
    {RscType::kMap, ".qxm", ""},
    {RscType::kBmp, ".bmp", ".bmp"},
    {RscType::kPng, ".png", ".png"},
    {RscType::kSavefile, ".sav", ""},
    {RscType::kZip, ".zip", ".zip"},
    {RscType::kCache, ".rsc", ".rsc"},
    {RscType::kJpeg, ".jpg", ".jpg|.jpeg"},
    {RscType::kIconOperations, ".kvtq", ".kvtq"},
    {RscType::kGif, ".gif", ".gif"},
    {RscType::kFont, ".ttf", ".ttf"},
};

}  // namespace

RscType GetRscTypeByExt(std::string_view fileName) {
    for (const TypeExtensions& row : kTypes) {
        if (!row.recognised.empty() && ExtCmp(fileName, row.recognised)) return row.type;
    }
    return RscType::kOther;
}

std::string_view GetRscExtByType(RscType type) {
    const auto row = std::ranges::find(kTypes, PlainRscType(type), &TypeExtensions::type);
    return row == std::end(kTypes) ? "" : row->given;
}

}  // namespace orvak
