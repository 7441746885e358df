#include <span>
#include <string_view>

#include "skin/documents/iface.h"
#include "utils/bytes/checksums.h"
#include "utils/files/files.h"

namespace orvak {
namespace {

enum class SectionKind : uint8_t { kNone, kMacro, kMenu, kWindow };

struct SectionKeyword {
    std::string_view keyword;
    SectionKind kind;
};

constexpr SectionKeyword kSectionKeywords[] = {
    {"macro", SectionKind::kMacro},
    {"menu", SectionKind::kMenu},
    {"window", SectionKind::kWindow},
};

/// Only a keyword item starts a section: a "macro = ..." parameter of a window does not.
SectionKind SectionOf(const IParam& item) {
    for (const auto& [keyword, kind] : kSectionKeywords) {
        if (IsKeywordItem(item, keyword)) return kind;
    }
    return SectionKind::kNone;
}

template <typename Container>
void AddSection(std::vector<std::unique_ptr<Container>>& list, const IParam& header, std::span<IParam> items) {
    auto container = std::make_unique<Container>(header.value.CStr());
    container->ParseParams(items);
    list.push_back(std::move(container));
}

}  // namespace

void IFace::Read(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    Clear();
    textChecksum = Crc32UpdateSkipCR(kCrc32Start, text);
    std::vector<IParam> items = StringToParams(text);
    const std::span<IParam> all(items);

    size_t header = 0;
    while (header < all.size() && SectionOf(all[header]) == SectionKind::kNone) ++header;
    while (header < all.size()) {
        size_t next = header + 1;
        while (next < all.size() && SectionOf(all[next]) == SectionKind::kNone) ++next;
        const std::span<IParam> range = all.subspan(header + 1, next - header - 1);
        switch (SectionOf(all[header])) {
            case SectionKind::kMacro: AddSection(macros, all[header], range); break;
            case SectionKind::kMenu: AddSection(menus, all[header], range); break;
            case SectionKind::kWindow: AddSection(windows, all[header], range); break;
            case SectionKind::kNone: break;
        }
        header = next;
    }
}

bool IFace::Compile(std::string_view path, const char*& errorText, const SkinFileResolver& resolve) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) return false;
    for (const IParam& item : StringToParams(std::string_view(text->c_str()))) {
        if (item.value.quoting != Quoting::kFile) continue;
        if (const char* message = resolve(item.value.View())) errorText = message;
    }
    return true;
}

}  // namespace orvak
