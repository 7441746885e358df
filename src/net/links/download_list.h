#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

#include "net/links/net_file.h"
#include "net/links/net_msg.h"
#include "utils/containers/ref_counted.h"

namespace orvak {

/// The files that a link receives, in the order they came. A transfer is found by its ids, and a file on the list by
/// itself, at a cost that does not grow with the number of files, since a peer decides how many there are.
class DownloadList {
public:
    using FileList = std::list<RefPtr<NetFile>>;

    const FileList& Files() const { return files; }
    bool IsEmpty() const { return files.empty(); }
    size_t Count() const { return files.size(); }
    NetFile& Front() const { return *files.front(); }

    /// A file that is on the list already stays where it is.
    void Add(RefPtr<NetFile> file);
    /// The first file on the list with those ids; null when there is none.
    NetFile* Find(NetMsgType type, uint32_t crc, uint32_t pid) const;
    bool Contains(const NetFile& file) const { return places.contains(&file); }
    /// False when the file was not on the list.
    bool Remove(const NetFile& file);
    /// Empties the list, and gives what it held in order.
    FileList TakeAll();

private:
    struct Ids {
        uint16_t type;
        uint32_t crc;
        uint32_t pid;
        bool operator==(const Ids&) const = default;
    };
    struct IdsHash {
        size_t operator()(const Ids& ids) const;
    };
    struct Place {
        FileList::iterator at;
        uint64_t order;  ///< Counts the files added, so that of two with the same ids the older is found.
    };

    static Ids IdsOf(const NetFile& file) { return {file.type.number, file.crc, file.pid}; }

    FileList files;
    std::unordered_map<const NetFile*, Place> places;
    std::unordered_multimap<Ids, const NetFile*, IdsHash> byIds;
    uint64_t added = 0;
};

}  // namespace orvak
