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
};

/// Pages by id and by CRC. Two texts of one CRC are two pages: a page is found only by the text it was made of.
class HtmlPageTable {
public:
    HtmlPage* Find(uint32_t crc, std::string_view text);
    /// The page of that CRC whose text has that length, else the first of that CRC.
    HtmlPage* FindByCrc(uint32_t crc, std::optional<size_t> length = {});
    HtmlPage* FindById(uint32_t id);
    /// Its last use is now.
    HtmlPage& Insert(uint32_t crc, std::string_view source, std::string text, size_t headAt,
                     std::string_view extension);
    /// False for a page that is not in the table.
    bool Remove(uint32_t id);
    /// Removes those last used more than `lifetime` seconds before `now`.
    void ExpireUnusedSince(std::time_t now, std::time_t lifetime);
    size_t Count() const { return pages.size(); }

private:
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

/// How long pages and sent texts are kept after their last use.
inline constexpr std::time_t kPageLifetime = 3600;
inline constexpr std::time_t kSentTextLifetime = 60;

}  // namespace orvak::server
