/*
 * Parses interface text into containers, and separately scans an interface file for the files that
 * it names. `Read` splits the parameter list at section headers and lets a new container parse
 * each run, appending it to the list of its kind. `Compile` uses the same parameter parser but
 * looks at single values and builds no containers.
 */
#include <span>
#include <string_view>

#include "skin/documents/containers.h"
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
    // The header's value becomes the id, and the container joins the list only after its items are
    // parsed.
    auto container = std::make_unique<Container>(header.value.CStr());
    container->ParseParams(items);
    list.push_back(std::move(container));
}

}  // namespace

void IFace::Read(std::string_view text) {
    // Without a NUL, `find` gives `npos` and the whole text stays. What follows a NUL is neither
    // summed nor parsed.
    text = text.substr(0, text.find('\0'));
    // Destroys the old containers before the parse, so `text` must not point into their strings.
    Clear();
    textChecksum = Crc32UpdateSkipCR(kCrc32Start, text);
    // The runs below are spans into this vector, so it has to outlive the whole walk and must not
    // grow during it.
    std::vector<IParam> items = StringToParams(text);

    const auto isSectionHeader = [](const IParam& item) { return SectionOf(item) != SectionKind::kNone; };
    // "elem" is no section keyword, so elements stay inside their section's run. For the items
    // window "w", elem "a", type = X, macro "m", the window gets two items and the macro set an
    // empty run.
    ForEachHeadedRun(items, isSectionHeader, [this](const IParam& header, std::span<IParam> range) {
        switch (SectionOf(header)) {
            case SectionKind::kMacro: AddSection(macros, header, range); break;
            case SectionKind::kMenu: AddSection(menus, header, range); break;
            case SectionKind::kWindow: AddSection(windows, header, range); break;
            case SectionKind::kNone: break;
        }
    });
}

bool IFace::Compile(std::string_view path, const char*& errorText, const SkinFileResolver& resolve) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) return false;
    for (const IParam& item : StringToParams(std::string_view(text->c_str()))) {
        if (item.value.quoting != Quoting::kFile) continue;
        // The pointer is stored, not the characters, so a message must outlive this call. A null
        // answer keeps an earlier message.
        if (const char* message = resolve(item.value.View())) errorText = message;
    }
    return true;
}

}  // namespace orvak
