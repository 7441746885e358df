#include "server/players/browser/html_page_table.h"

#include <vector>

#include "server/model/world.h"
#include "server/model/world_extension.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

struct BrowserPages : WorldExtension {
    HtmlPageTable pages;
    HtmlPageTable sentTexts;
    std::map<std::pair<std::string, std::string>, NamedResource> namedResources;
};

BrowserPages& Pages() {
    return world.extensions.Get<BrowserPages>();
}

std::pair<std::string, std::string> NamedResourceKey(std::string_view name, std::string_view address) {
    std::string lower(name);
    for (char& c : lower) c = AsciiToLower(c);
    return {std::move(lower), std::string(address)};
}

}  // namespace

HtmlPage* HtmlPageTable::Find(uint32_t crc, std::string_view text) {
    const auto [first, end] = idsByCrc.equal_range(crc);
    for (auto entry = first; entry != end; ++entry) {
        HtmlPage& page = *pages.at(entry->second);
        if (page.source == text) return &page;
    }
    return nullptr;
}

HtmlPage* HtmlPageTable::FindByCrc(uint32_t crc, std::optional<size_t> length) {
    const auto [first, end] = idsByCrc.equal_range(crc);
    HtmlPage* found = nullptr;
    for (auto entry = first; entry != end; ++entry) {
        HtmlPage& page = *pages.at(entry->second);
        if (!length || page.text.size() == *length) return &page;
        if (!found) found = &page;
    }
    return found;
}

HtmlPage* HtmlPageTable::FindById(uint32_t id) {
    const auto found = pages.find(id);
    return found == pages.end() ? nullptr : found->second.get();
}

HtmlPage& HtmlPageTable::Insert(uint32_t crc, std::string_view source, std::string text, size_t headAt,
                                std::string_view extension) {
    auto page = std::make_unique<HtmlPage>();
    page->id = nextId++;
    page->crc = crc;
    page->source = source;
    page->text = std::move(text);
    page->headAt = headAt;
    page->name = std::to_string(page->id) + std::string(extension);
    page->lastUse = std::time(nullptr);
    idsByCrc.emplace(crc, page->id);
    HtmlPage& inserted = *page;
    pages.emplace(page->id, std::move(page));
    return inserted;
}

bool HtmlPageTable::Remove(uint32_t id) {
    const auto found = pages.find(id);
    if (found == pages.end()) return false;
    const auto [first, end] = idsByCrc.equal_range(found->second->crc);
    for (auto entry = first; entry != end; ++entry) {
        if (entry->second == id) {
            idsByCrc.erase(entry);
            break;
        }
    }
    pages.erase(found);
    return true;
}

void HtmlPageTable::ExpireUnusedSince(std::time_t now, std::time_t lifetime) {
    std::vector<uint32_t> expired;
    for (const auto& [id, page] : pages) {
        if (now - page->lastUse > lifetime) expired.push_back(id);
    }
    for (const uint32_t id : expired) Remove(id);
}

HtmlPageTable& WebPages() {
    return Pages().pages;
}

HtmlPageTable& SentOutputTexts() {
    return Pages().sentTexts;
}

NamedResource* FindNamedResource(std::string_view name, std::string_view address) {
    const auto found = Pages().namedResources.find(NamedResourceKey(name, address));
    return found == Pages().namedResources.end() ? nullptr : &found->second;
}

NamedResource& InsertNamedResource(std::string_view name, std::string_view address, uint32_t crc) {
    NamedResource& resource = Pages().namedResources[NamedResourceKey(name, address)];
    resource.crc = crc;
    resource.lastUse = std::time(nullptr);
    return resource;
}

}  // namespace orvak::server
