/*
 * Keeps pages and sent texts in memory for browsers, in two bounded tables that belong to the
 * world, with named resources beside them. A page is found by its id or through an index of
 * checksums, and its size is charged to a holder. `Insert` and `Remove` keep the pages, the index,
 * the shares and the total in step, so a page must leave through `Remove`. `Insert` also evicts,
 * by time of last use. Lookups do not renew that time; a caller that wants to keep a page has to.
 */
#include "server/players/browser/html_page_table.h"

#include <ranges>
#include <tuple>
#include <vector>

#include "server/model/world/world.h"
#include "server/model/world/world_extension.h"
#include "server/players/clients/server_client.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

// Each table has its own ids, shares and bounds, so a holder's sent texts do not push out its
// pages.
struct BrowserPages : WorldExtension {
    HtmlPageTable pages{kWebPageBounds};
    HtmlPageTable sentTexts{kSentTextBounds};
    std::map<std::pair<std::string, std::string>, NamedResource> namedResources;
};

BrowserPages& Pages() {
    return world.extensions.Get<BrowserPages>();
}

// The prefix keeps a player's key from being taken for an address with the same text, and it is
// all that `IsStranger` goes by.
constexpr std::string_view kPlayerHolder = "key ";
constexpr std::string_view kStrangerHolder = "address ";

/// A browser that has not logged in is known by its address alone.
bool IsStranger(std::string_view holder) {
    return holder.starts_with(kStrangerHolder);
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
        // Different sources can share a checksum, so the source itself decides.
        if (page.source == text) return &page;
    }
    return nullptr;
}

HtmlPage* HtmlPageTable::FindByCrc(uint32_t crc, std::optional<size_t> length) {
    const auto [first, end] = idsByCrc.equal_range(crc);
    HtmlPage* found = nullptr;
    for (auto entry = first; entry != end; ++entry) {
        HtmlPage& page = *pages.at(entry->second);
        // The length narrows the choice but does not bind it. With pages of 300 and 500 bytes
        // under one checksum, a length of 500 gives the second, and 400 matches neither and gives
        // the first one found.
        if (!length || page.text.size() == *length) return &page;
        if (!found) found = &page;
    }
    return found;
}

HtmlPage* HtmlPageTable::FindById(uint32_t id) {
    const auto found = pages.find(id);
    return found == pages.end() ? nullptr : found->second.get();
}

// It does not look for an equal page, so a caller that wants no duplicates calls `Find` first. The
// reference stays good until the page is removed, as the map holds pointers and not the pages
// themselves.
HtmlPage& HtmlPageTable::Insert(uint32_t crc, std::string_view source, std::string text, size_t headAt,
                                std::string_view extension, std::string_view holder) {
    auto page = std::make_unique<HtmlPage>();
    page->id = nextId++;
    page->crc = crc;
    page->source = source;
    page->text = std::move(text);
    page->headAt = headAt;
    page->name = std::to_string(page->id) + std::string(extension);
    page->lastUse = std::time(nullptr);
    page->holder = holder;
    idsByCrc.emplace(crc, page->id);
    // Taken before the pointer moves into the map, after which `page` is null.
    HtmlPage& inserted = *page;
    Share& share = shares[inserted.holder];
    ++share.pages;
    share.bytes += inserted.Bytes();
    bytes += inserted.Bytes();
    pages.emplace(page->id, std::move(page));
    // The new page must be in the map and in the sums by now, as the bounds are tested against
    // both.
    KeepWithinBounds(inserted);
    return inserted;
}

void HtmlPageTable::KeepWithinBounds(const HtmlPage& inserted) {
    const auto overShare = [&] {
        // The entry must exist: the inserted page is spared, so its holder has at least one page
        // throughout.
        const Share& share = shares.at(inserted.holder);
        return share.pages > bounds.mostPagesOfHolder || share.bytes > bounds.mostBytesOfHolder;
    };
    while (overShare()) {
        const HtmlPage* oldest = LeastRecentlyUsed(inserted.holder, inserted.id);
        // Nothing is left but the inserted page. It stays even when it alone is over the bound.
        if (!oldest) break;
        Remove(oldest->id);
    }
    while (pages.size() > bounds.mostPages || bytes > bounds.mostBytes) {
        // Too many pages are judged by page count, and otherwise bytes decide. The measure is
        // chosen anew on each pass, as a removal may settle one bound and not the other.
        const HtmlPage* oldest = LeastRecentlyUsedOfLargest(pages.size() > bounds.mostPages, inserted);
        if (!oldest) break;
        Remove(oldest->id);
    }
}

HtmlPage* HtmlPageTable::LeastRecentlyUsed(const std::string& holder, uint32_t spared) {
    HtmlPage* oldest = nullptr;
    for (const auto& [id, page] : pages) {
        if (id == spared || page->holder != holder) continue;
        // Ids grow, so of pages last used in the same second the first found is the older.
        if (!oldest || page->lastUse < oldest->lastUse) oldest = page.get();
    }
    return oldest;
}

HtmlPage* HtmlPageTable::LeastRecentlyUsedOfLargest(bool byPages, const HtmlPage& spared) {
    // Only the oldest page of each holder is a candidate. The names are views into the pages,
    // which holds because nothing is removed during the search.
    std::map<std::string_view, HtmlPage*> oldestOf;
    for (const auto& [id, page] : pages) {
        if (id == spared.id) continue;
        HtmlPage*& oldest = oldestOf[page->holder];
        if (!oldest || page->lastUse < oldest->lastUse) oldest = page.get();
    }
    const auto held = [&](std::string_view holder) {
        const Share& share = shares.find(holder)->second;
        const bool isSpared = holder == spared.holder;
        // The inserted page does not count against its holder: one with that page and one other is
        // weighed as having one.
        return byPages ? share.pages - isSpared : share.bytes - (isSpared ? spared.Bytes() : 0);
    };
    const auto goesBefore = [&](const HtmlPage& page, const HtmlPage& other) {
        // Strangers go first, then the holder with the most, then the page unused for longest,
        // then the lower id. The last two are swapped between the sides because there the smaller
        // value wins. A stranger's page goes before that of a player with 50 pages, and that one
        // before the page of a player with 30.
        return std::tuple(IsStranger(page.holder), held(page.holder), other.lastUse, other.id) >
               std::tuple(IsStranger(other.holder), held(other.holder), page.lastUse, page.id);
    };
    HtmlPage* chosen = nullptr;
    for (HtmlPage* oldest : oldestOf | std::views::values) {
        if (!chosen || goesBefore(*oldest, *chosen)) chosen = oldest;
    }
    return chosen;
}

size_t HtmlPageTable::BytesOf(std::string_view holder) const {
    const auto found = shares.find(holder);
    return found == shares.end() ? 0 : found->second.bytes;
}

bool HtmlPageTable::Remove(uint32_t id) {
    const auto found = pages.find(id);
    if (found == pages.end()) return false;
    const auto [first, end] = idsByCrc.equal_range(found->second->crc);
    for (auto entry = first; entry != end; ++entry) {
        // Other pages may have the same checksum, so only the entry with this id may go.
        if (entry->second == id) {
            idsByCrc.erase(entry);
            break;
        }
    }
    const HtmlPage& page = *found->second;
    bytes -= page.Bytes();
    const auto share = shares.find(page.holder);
    share->second.bytes -= page.Bytes();
    // A share lasts only while its holder has pages, so holders that are gone leave nothing
    // behind.
    if (--share->second.pages == 0) shares.erase(share);
    // This comes last, since `page` and its holder's name are read up to here and end with the
    // entry.
    pages.erase(found);
    return true;
}

void HtmlPageTable::ExpireUnusedSince(std::time_t now, std::time_t lifetime) {
    std::vector<uint32_t> expired;
    for (const auto& [id, page] : pages) {
        // The ids are collected first because `Remove` erases from the map that this loop walks.
        // With a lifetime of 60, a page unused for 60 seconds stays and one unused for 61 goes.
        if (now - page->lastUse > lifetime) expired.push_back(id);
    }
    for (const uint32_t id : expired) Remove(id);
}

std::string PageHolderOf(const ServerClient& client) {
    // The holder changes at login, but a page keeps the one it was inserted with: what was made
    // before the login stays charged to the address.
    return client.IsLoggedIn() ? StrCat(kPlayerHolder, client.keyText) : StrCat(kStrangerHolder, client.address);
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
    // An entry that exists is used again: its checksum and time are renewed, and its other fields
    // stay as they were.
    NamedResource& resource = Pages().namedResources[NamedResourceKey(name, address)];
    resource.crc = crc;
    resource.lastUse = std::time(nullptr);
    return resource;
}

}  // namespace orvak::server
