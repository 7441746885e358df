#include "net/http/mime_types.h"

#include <algorithm>

#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

using enum RscType;

constexpr MimeEntry kMimeTable[] = {
    {"aiff", "audio/x-aiff", kSound},
    {"bmp", "image/bmp", kBmp},
    {"css", "text/css", kOther},
    {"eot", "application/vnd.ms-fontobject", kFont},
    {"gif", "image/gif", kGif},
    {"htm", "text/html", kOther},
    {"html", "text/html", kOther},
    {"it", "audio/module-it", kMusic},
    {"jpeg", "image/jpeg", kJpeg},
    {"jpg", "image/jpeg", kJpeg},
    {"js", "text/javascript", kOther},
    {"json", "application/json", kOther},
    {"mid", "audio/midi", kMusic},
    {"midi", "audio/midi", kMusic},
    {"mod", "audio/module-mod", kMusic},
    {"mp3", "audio/mpeg", kSound},
    {"ogg", "audio/ogg", kSound},
    {"otf", "application/font-otf", kFont},
    {"png", "image/png", kPng},
    {"qx", "text/plain", kOther},
    {"qxe", "text/plain", kOther},
    {"qxf", "text/plain", kOther},
    {"qxm", "text/plain", kOther},
    {"s3m", "audio/module-s3m", kMusic},
    {"ttf", "application/font-ttf", kFont},
    {"txt", "text/plain", kOther},
    {"wav", "audio/wav", kSound},
    {"wma", "audio/x-ms-wma", kSound},
    {"woff", "application/font-woff", kFont},
    {"woff2", "application/font-woff2", kFont},
    {"xm", "audio/module-xm", kMusic},
};

bool LooksLikePng(ByteView data) {
    constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
    return data.size() > kSignature.size() && AsText(data).starts_with(kSignature);
}

std::string_view ExtensionOf(std::string_view fileName) {
    return fileName.substr(fileName.rfind('.') + 1);
}

}  // namespace

const MimeEntry* FindMimeEntry(std::string_view fileName) {
    const std::string_view extension = ExtensionOf(fileName);
    const auto matches = [extension](const MimeEntry& entry) { return EqualsNoCase(entry.extension, extension); };
    const MimeEntry* found = std::ranges::find_if(kMimeTable, matches);
    return found == std::end(kMimeTable) ? nullptr : found;
}

const char* GetMimeType(ByteView data, RscType type, std::string_view fileName) {
    if (const MimeEntry* entry = FindMimeEntry(fileName)) return entry->mimeType;

    type = PlainRscType(type);
    if (type == kBmp || type == kPng || type == kJpeg || type == kGif) {
        return std::ranges::find(kMimeTable, type, &MimeEntry::rscType)->mimeType;
    }
    const bool isIcon = type == kIcon || EqualsNoCase(ExtensionOf(fileName), "qxi");
    return isIcon && LooksLikePng(data) ? "image/png" : nullptr;
}

}  // namespace orvak
