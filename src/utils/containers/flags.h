#pragma once

#include <initializer_list>
#include <type_traits>

namespace orvak {

/// A set of the one-bit (or several-bit) enumerators of `Enum`, stored in the enum's underlying type.
template <typename Enum>
class Flags {
public:
    using Word = std::underlying_type_t<Enum>;

    constexpr Flags() = default;
    constexpr Flags(Enum flag) : bits(static_cast<Word>(flag)) {}
    constexpr Flags(std::initializer_list<Enum> flags) {
        for (const Enum flag : flags) Set(flag);
    }

    /// From and to the word that a file, a message or a script holds.
    static constexpr Flags FromBits(Word word) { return Flags(static_cast<Enum>(word)); }
    constexpr Word Bits() const { return bits; }

    /// Whether any of `flags` is in the set.
    constexpr bool Has(Flags flags) const { return (bits & flags.bits) != 0; }
    constexpr bool HasAll(Flags flags) const { return (bits & flags.bits) == flags.bits; }
    constexpr bool IsEmpty() const { return bits == 0; }

    constexpr void Set(Flags flags, bool on = true) { *this = on ? *this | flags : Without(flags); }
    constexpr void Clear(Flags flags) { *this = Without(flags); }
    constexpr Flags Without(Flags flags) const { return FromBits(static_cast<Word>(bits & ~flags.bits)); }

    constexpr Flags& operator|=(Flags other) { return *this = *this | other; }
    constexpr Flags& operator&=(Flags other) { return *this = *this & other; }
    friend constexpr Flags operator|(Flags a, Flags b) { return FromBits(static_cast<Word>(a.bits | b.bits)); }
    friend constexpr Flags operator&(Flags a, Flags b) { return FromBits(static_cast<Word>(a.bits & b.bits)); }
    friend constexpr bool operator==(Flags a, Flags b) = default;

private:
    Word bits = 0;
};

/// The number behind an enumerator.
template <typename Enum>
constexpr std::underlying_type_t<Enum> ToUnderlying(Enum value) {
    return static_cast<std::underlying_type_t<Enum>>(value);
}

}  // namespace orvak
