#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// What the world keeps in memory for browsers to fetch: the pages that it made of texts and files, and the texts that
// it sent to named controls. World thread only.

namespace orvak::server {

struct ServerClient;

/// One page, named by its id and an extension. A page made from a text without its own base keeps the place where the
/// base and the browser's head go, which differ by browser and are added as it is served.
struct HtmlPage {
    static constexpr size_t kNoHead = std::string::npos;

    uint32_t id = 0;
    uint32_t crc = 0;
    std::string source;  ///< The text that it was made of.
    std::string text;
    size_t headAt = kNoHead;
    std::string name;
    std::time_t lastUse = 0;
    std::string holder;  ///< Whom the page was made for: a player, an address, or no one for the world's own.

    size_t Bytes() const { return source.size() + text.size(); }
};

/// How much a table keeps, in all and for each holder. Past a holder's share its least recently used pages go. Past
/// the bound in all, the pages of browsers that have not logged in go first, and of those, or else of all, the least
/// recently used of the holder that holds the most (by what is over the bound): a player's newest pages do not go to
/// make room for a stranger's, nor for those of a player who holds more. Never the page just made.
struct PageBounds {
    size_t mostPages = 0;
    size_t mostBytes = 0;
    size_t mostPagesOfHolder = 0;
    size_t mostBytesOfHolder = 0;
};

/// Pages by id and by CRC. Two texts of one CRC are two pages: a page is found only by the text it was made of.
class HtmlPageTable {
public:
    explicit HtmlPageTable(PageBounds bounds) : bounds(bounds) {}

    HtmlPage* Find(uint32_t crc, std::string_view text);
    /// The page of that CRC whose text has that length, else the first of that CRC.
    HtmlPage* FindByCrc(uint32_t crc, std::optional<size_t> length = {});
    HtmlPage* FindById(uint32_t id);
    /// Its last use is now.
    HtmlPage& Insert(uint32_t crc, std::string_view source, std::string text, size_t headAt, std::string_view extension,
                     std::string_view holder = {});
    /// False for a page that is not in the table.
    bool Remove(uint32_t id);
    /// Removes those last used more than `lifetime` seconds before `now`.
    void ExpireUnusedSince(std::time_t now, std::time_t lifetime);
    size_t Count() const { return pages.size(); }
    /// The id that the next page will have: pages of this id or above are newer than this call.
    uint32_t NextId() const { return nextId; }
    /// What the pages hold, in all or of one holder.
    size_t Bytes() const { return bytes; }
    size_t BytesOf(std::string_view holder) const;

private:
    struct Share {
        size_t pages = 0;
        size_t bytes = 0;
    };

    void KeepWithinBounds(const HtmlPage& inserted);
    /// The least recently used page of the holder, other than `spared`.
    HtmlPage* LeastRecentlyUsed(const std::string& holder, uint32_t spared);
    /// The page that goes first to keep within the bound in all, other than `spared`; the holder's pages are counted
    /// without it.
    HtmlPage* LeastRecentlyUsedOfLargest(bool byPages, const HtmlPage& spared);

    PageBounds bounds;
    size_t bytes = 0;
    std::map<std::string, Share, std::less<>> shares;
    std::map<uint32_t, std::unique_ptr<HtmlPage>> pages;
    std::multimap<uint32_t, uint32_t> idsByCrc;
    uint32_t nextId = 0;
};

/// A file that a browser said it holds, by the name that the world gave it.
struct NamedResource {
    uint32_t crc = 0;
    std::time_t lastUse = 0;
};

/// The page tables and named resources of the running world.
HtmlPageTable& WebPages();
HtmlPageTable& SentOutputTexts();
/// By file name (in any letter case) and the address of the browser.
NamedResource* FindNamedResource(std::string_view name, std::string_view address);
NamedResource& InsertNamedResource(std::string_view name, std::string_view address, uint32_t crc);

/// What the world keeps of pages made for browsers, and of the texts that it sent them.
inline constexpr PageBounds kWebPageBounds{
    .mostPages = 4096, .mostBytes = size_t{16} << 20, .mostPagesOfHolder = 64, .mostBytesOfHolder = size_t{4} << 20};
inline constexpr PageBounds kSentTextBounds{
    .mostPages = 4096, .mostBytes = size_t{16} << 20, .mostPagesOfHolder = 4096, .mostBytesOfHolder = size_t{16} << 20};

/// Whom a page made for the client is charged to: the player once it has logged in, else its address.
std::string PageHolderOf(const ServerClient& client);

/// How long pages and sent texts are kept after their last use.
inline constexpr std::time_t kPageLifetime = 3600;
inline constexpr std::time_t kSentTextLifetime = 60;

}  // namespace orvak::server
