#include "icons/color/shared_color_matrix.h"

#include <xxhash.h>

#include <bit>
#include <mutex>
#include <unordered_map>

namespace orvak {
namespace {

using MatrixBits = std::array<uint32_t, ColorMatrix::kSize>;

MatrixBits KeyOf(ColorMatrix matrix) {
    for (float& element : matrix.elements) element += 0.0f;  // Turns -0 into +0.
    return std::bit_cast<MatrixBits>(matrix.elements);
}

class InternTable {
public:
    /// Never destroyed, since handles in other statics may be dropped after it would be.
    static InternTable& Instance() {
        static auto* const table = new InternTable;
        return *table;
    }

    std::shared_ptr<const ColorMatrix> Intern(const ColorMatrix& matrix) {
        const MatrixBits key = KeyOf(matrix);
        const std::lock_guard lock(mutex);
        std::weak_ptr<const ColorMatrix>& entry = blocks[key];
        std::shared_ptr<const ColorMatrix> block = entry.lock();
        if (!block) {
            block.reset(new ColorMatrix(std::bit_cast<ColorMatrix>(key)),
                        [this](const ColorMatrix* last) { Free(last); });
            entry = block;
        }
        return block;
    }

private:
    struct Hash {
        size_t operator()(const MatrixBits& bits) const { return XXH32(bits.data(), sizeof bits, 0); }
    };

    void Free(const ColorMatrix* block) {
        const std::unique_ptr<const ColorMatrix> owned(block);
        const std::lock_guard lock(mutex);
        // Another thread may have interned the same matrix afresh since the count reached zero.
        const auto entry = blocks.find(KeyOf(*block));
        if (entry != blocks.end() && entry->second.expired()) blocks.erase(entry);
    }

    std::recursive_mutex mutex;  // A block that cannot get its counter is freed from within Intern.
    std::unordered_map<MatrixBits, std::weak_ptr<const ColorMatrix>, Hash> blocks;
};

}  // namespace

SharedColorMatrix::SharedColorMatrix(const ColorMatrix& matrix) : block(InternTable::Instance().Intern(matrix)) {}

}  // namespace orvak
