#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace orvak {

// The hash of a key. Another type becomes a key by an overload in its own namespace.

constexpr uint32_t QXHash_Hash(std::integral auto key) {
    if constexpr (sizeof key > sizeof(uint32_t)) return static_cast<uint32_t>(key ^ (key >> 32));
    return static_cast<uint32_t>(key);
}

uint32_t QXHash_Hash(std::string_view text);
/// A null text hashes as "".
uint32_t QXHash_Hash(const char* text);

constexpr uint32_t QXHash_Hash(std::pair<uint32_t, uint32_t> key) {
    return std::rotl(key.first, 19) ^ key.second;
}

template <std::convertible_to<std::string_view> Text>
uint32_t QXHash_Hash(const std::pair<Text, uint32_t>& key) {
    return QXHash_Hash(std::string_view(key.first)) ^ (key.second << 14);
}

/// A hashed map whose order of iteration is the same in every build, for where that order can be seen.
/// Any change ends the walks that are under way, and may move the values.
template <typename Key, typename Value>
class HashTable {
public:
    struct Entry {
        Key key;
        Value value;
    };

    /// The buckets double when the entries exceed their number times `loadFactor`; with 0 they never do.
    explicit HashTable(uint32_t bucketCount = 8, float loadFactor = 0.75f)
        : buckets(UsableBucketCount(bucketCount)), loadFactor(loadFactor), threshold(LoadLimit()) {}

    uint32_t Count() const { return count; }
    bool IsEmpty() const { return count == 0; }
    uint32_t BucketCount() const { return static_cast<uint32_t>(buckets.size()); }

    /// Null when the key is absent. `key` may be of any type that hashes and compares like a `Key`.
    template <typename Probe = Key>
    const Value* Find(const Probe& key) const {
        for (const Entry& entry : buckets[BucketOf(key)]) {
            if (entry.key == key) return &entry.value;
        }
        return nullptr;
    }
    template <typename Probe = Key>
    Value* Find(const Probe& key) {
        return const_cast<Value*>(std::as_const(*this).Find(key));
    }
    template <typename Probe = Key>
    Value FindOr(const Probe& key, Value fallback = {}) const {
        const Value* value = Find(key);
        return value ? *value : fallback;
    }

    /// False when there was no memory for the entry; the table is then as it was.
    bool Set(Key key, Value value) {
        InvalidateIterators();
        if (Value* known = Find(key)) {
            *known = std::move(value);
            return true;
        }
        try {
            Place({std::move(key), std::move(value)});
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (++count > threshold) Rehash(BucketCount() * 2);
        return true;
    }

    /// False when the key is absent.
    template <typename Probe = Key>
    bool Erase(const Probe& key) {
        Bucket& bucket = buckets[BucketOf(key)];
        const auto place = std::ranges::find_if(bucket, [&](const Entry& entry) { return entry.key == key; });
        if (place == bucket.end()) return false;
        std::iter_swap(place, bucket.end() - 1);
        bucket.pop_back();
        --count;
        InvalidateIterators();
        return true;
    }

    /// Keeps the number of buckets.
    void Clear() {
        buckets = std::vector<Bucket>(buckets.size());
        count = 0;
        InvalidateIterators();
    }

    /// Without memory for the new buckets the old ones stay.
    void Rehash(uint32_t bucketCount) {
        if (bucketCount == 0 || bucketCount == BucketCount()) return;
        std::vector<Bucket> old;
        try {
            old = std::exchange(buckets, SizedBuckets(UsableBucketCount(bucketCount)));
        } catch (const std::bad_alloc&) {
            return;
        }
        for (auto bucket = old.rbegin(); bucket != old.rend(); ++bucket) {
            for (Entry& entry : *bucket) Place(std::move(entry));
        }
        threshold = std::max(LoadLimit(), BucketCount());
        InvalidateIterators();
    }

    void InvalidateIterators() { ++changes; }

    /// Must not outlive its table.
    class Iterator {
    public:
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        explicit Iterator(const HashTable* table) : table(table), changesAtStart(table->changes) {
            SkipUsedUpBuckets();
        }

        const Entry& operator*() const { return table->buckets[bucket][slot]; }
        const Entry* operator->() const { return &**this; }
        bool operator==(std::default_sentinel_t) const {
            return changesAtStart != table->changes || bucket == table->buckets.size();
        }
        void operator++(int) { ++*this; }
        Iterator& operator++() {
            ++slot;
            SkipUsedUpBuckets();
            return *this;
        }

    private:
        void SkipUsedUpBuckets() {
            for (; *this != std::default_sentinel && slot >= table->buckets[bucket].size(); slot = 0) ++bucket;
        }

        const HashTable* table = nullptr;
        uint64_t changesAtStart = 0;
        size_t bucket = 0;
        size_t slot = 0;
    };

    Iterator begin() const { return Iterator(this); }
    std::default_sentinel_t end() const { return {}; }

private:
    using Bucket = std::vector<Entry>;

    /// 2^32 over the golden ratio: the product's top bits spread even consecutive keys.
    static constexpr uint32_t kFibonacciMultiplier = 0x9E3779B9;

    static uint32_t UsableBucketCount(uint32_t wanted) { return std::bit_ceil(std::max(wanted, 2u)); }

    uint32_t LoadLimit() const {
        if (loadFactor == 0) return std::numeric_limits<uint32_t>::max();
        return static_cast<uint32_t>(static_cast<float>(BucketCount()) * loadFactor);
    }

    static size_t BucketAmong(const auto& key, uint32_t bucketCount) {
        return (QXHash_Hash(key) * kFibonacciMultiplier) >> (32 - std::countr_zero(bucketCount));
    }
    size_t BucketOf(const auto& key) const { return BucketAmong(key, BucketCount()); }

    void Place(Entry&& entry) { buckets[BucketOf(entry.key)].push_back(std::move(entry)); }

    /// With room for the present entries, so that moving them in cannot fail half way.
    std::vector<Bucket> SizedBuckets(uint32_t bucketCount) const {
        std::vector<uint32_t> sizes(bucketCount);
        for (const Bucket& bucket : buckets) {
            for (const Entry& entry : bucket) ++sizes[BucketAmong(entry.key, bucketCount)];
        }
        std::vector<Bucket> sized(bucketCount);
        for (uint32_t index = 0; index < bucketCount; ++index) sized[index].reserve(sizes[index]);
        return sized;
    }

    std::vector<Bucket> buckets;
    float loadFactor;
    uint32_t threshold;
    uint32_t count = 0;
    uint64_t changes = 0;
};

/// In records sorted by `keyOf`, the index of the one that stands `n` places before the last with the key; -1 when
/// there are not that many.
template <typename Records, typename KeyOf>
int FindNth(const Records& records, uint32_t key, uint32_t n, KeyOf keyOf) {
    const auto run = std::ranges::equal_range(records, key, {}, keyOf);
    return n < run.size() ? static_cast<int>(run.end() - std::begin(records) - 1 - n) : -1;
}

}  // namespace orvak
