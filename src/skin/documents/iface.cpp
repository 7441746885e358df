/*
 * Copies, swaps and clears the three container lists of an interface description, loads them from
 * a stream and writes them as text or XML. The stream `Read` gathers the bytes and passes them to
 * the overload that parses text; the string and stream forms of `Write` both build on the one that
 * fills a `StringEditor`. Output goes macro sets first, then menus, then windows, so sections that
 * were mixed in a source text come back grouped by kind.
 */
#include "skin/documents/iface.h"

#include <utility>

#include "utils/bytes/checksums.h"

namespace orvak {
namespace {

template <typename Container>
std::vector<std::unique_ptr<Container>> CloneAll(const std::vector<std::unique_ptr<Container>>& containers) {
    std::vector<std::unique_ptr<Container>> copies;
    copies.reserve(containers.size());
    // Each entry is dereferenced unchecked, so the lists must hold no null container.
    for (const auto& container : containers) copies.push_back(container->Clone());
    return copies;
}

}  // namespace

IFace& IFace::operator=(const IFace& other) {
    if (this == &other) return *this;
    macros = CloneAll(other.macros);
    menus = CloneAll(other.menus);
    windows = CloneAll(other.windows);
    textChecksum = other.textChecksum;
    return *this;
}

void IFace::Clear() {
    macros.clear();
    menus.clear();
    windows.clear();
}

void IFace::Swap(IFace& other) noexcept {
    std::swap(macros, other.macros);
    std::swap(menus, other.menus);
    std::swap(windows, other.windows);
    std::swap(textChecksum, other.textChecksum);
}

bool IFace::Read(FILE* stream) {
    // Reading starts at the beginning wherever the stream stood. One that cannot seek, such as a
    // pipe, fails here with the contents untouched.
    if (!stream || std::fseek(stream, 0, SEEK_SET) != 0) return false;
    std::string text;
    char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, count);
    // `fread` gives 0 both at the end and on an error, and only this test tells them apart. It
    // comes before the parse, so a failed read does not replace the contents.
    if (std::ferror(stream)) return false;
    // The text ends at a NUL, as a text does.
    text.resize(std::string_view(text.c_str()).size());
    Read(text);
    return true;
}

void IFace::Write(StringEditor& out) const {
    for (const auto& macro : macros) {
        macro->Write(out);
        out << '\n';
    }
    // One more line break sets the menus off from what precedes them. With no macro sets the text
    // therefore begins with an empty line.
    if (!menus.empty()) out << '\n';
    for (const auto& menu : menus) {
        menu->Write(out);
        out << '\n';
    }
    if (!windows.empty()) out << '\n';
    for (const auto& window : windows) {
        window->Write(out);
        out << '\n';
    }
}

std::string IFace::Write() const {
    StringEditor out;
    Write(out);
    return out.DetachStr();
}

bool IFace::Write(FILE* stream) const {
    const std::string text = Write();
    // With a null stream the text is still built and the answer is false. True means that the
    // stream took the bytes, which may still sit in its buffer until it is flushed.
    return stream && std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

void IFace::FormatXML(StringEditor& out) const {
    constexpr std::string_view kIndent = "\t";
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orvak-skin>\n";
    for (const auto& macro : macros) macro->FormatXML(out, kIndent);
    for (const auto& menu : menus) menu->FormatXML(out, kIndent);
    for (const auto& window : windows) window->FormatXML(out, kIndent);
    out << "</orvak-skin>\n";
}

}  // namespace orvak
