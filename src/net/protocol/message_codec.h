#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "net/protocol/message_type.h"
#include "utils/bytes/byte_reader.h"
#include "utils/bytes/byte_writer.h"
#include "utils/containers/flags.h"
#include "world_format/values/ids.h"

// A message is a struct that names its type and lists its fields once, for the writer and the reader alike:
//
//     struct WindowShow {
//         static constexpr MessageType kType = MessageType::kWindowShow;
//         std::string_view window;
//         uint8_t show = 1;
//         void Layout(auto& wire) { wire(window, show); }
//     };
//
// A number or enum takes its own width, little-endian; a text ends with a zero byte. The texts of a decoded message
// point into the body that it came from.

namespace orvak {

struct MessageView {
    MessageType type{};
    ByteView body;
};

struct Message {
    MessageType type{};
    std::vector<uint8_t> body;

    operator MessageView() const { return {type, body}; }
};

/// What the handshake settles about a link's layouts.
struct WireFormat {
    bool wideVerbIds = false;
    /// The ids of objects, appearances and the other records of a world. Only worlds of long ago send them short.
    bool wideRecordIds = true;
    /// The argument type masks of verbs and prompts. Worlds compiled before the masks grew send them short.
    bool wideTypeMasks = true;
};

/// The compile version of the worlds whose type masks are wide.
inline constexpr uint32_t kWideTypeMasksSince = 309;

/// Walks a layout. `Side` moves the numbers, texts and bytes.
template <typename Side>
class MessageWire {
public:
    explicit MessageWire(WireFormat format) : format(format) {}

    template <typename... Fields>
    void operator()(Fields&... fields) {
        (Field(fields), ...);
    }

    /// Fields that a message may end before, in turn: each is read only while body remains and keeps its value
    /// otherwise; a writer writes them all. Whether the last of them was there.
    template <typename... Fields>
    bool WhileMore(Fields&... fields) {
        return ((Self().HasMore() && (Field(fields), true)) && ...);
    }

    /// An argument type mask, as wide as the world's compile version has it.
    template <typename Mask>
    void TypeMask(Mask& mask) {
        auto bits = mask.Bits();
        format.wideTypeMasks ? Field(bits) : As<uint16_t>(bits);
        mask = Mask::FromBits(bits);
    }

    void VerbId(uint32_t& id) { format.wideVerbIds ? Field(id) : As<uint16_t>(id); }
    /// A count of this width, and then so many record ids.
    template <typename Count>
    void CountedIds(std::vector<uint32_t>& ids) {
        auto count = static_cast<Count>(std::min<size_t>(ids.size(), static_cast<Count>(-1)));
        Field(count);
        if constexpr (Side::kReads) {
            ReadItems(ids, count, [&](uint32_t& id) { RecordId(id); });
        } else {
            for (uint32_t& id : ids) RecordId(id);
        }
    }
    /// Record ids up to the end of the body.
    void IdsUntilEnd(std::vector<uint32_t>& ids) {
        if constexpr (Side::kReads) {
            while (Self().HasMore()) RecordId(ids.emplace_back());
        } else {
            for (uint32_t& id : ids) RecordId(id);
        }
    }

    /// A record id as it stands on the wire, marks included.
    void RecordIdBits(uint32_t& id) { format.wideRecordIds ? Field(id) : As<uint16_t>(id); }

    /// A reader refuses an id that no table can hold.
    void RecordId(uint32_t& id) {
        RecordIdBits(id);
        if constexpr (Side::kReads) {
            if (id > kMaxTableSize) Self().Fail();
        }
    }

    const WireFormat& Format() const { return format; }

    /// A field that travels as a number of another width.
    template <typename Number, typename Held>
    void As(Held& held) {
        auto number = static_cast<Number>(held);
        Field(number);
        if constexpr (Side::kReads) held = static_cast<Held>(number);
    }

    /// A count of this width, and then so many items. Items beyond the largest count are not sent.
    template <typename Count, typename Item>
    void Counted(std::vector<Item>& items) {
        auto count = static_cast<Count>(std::min<size_t>(items.size(), static_cast<Count>(-1)));
        Field(count);
        if constexpr (Side::kReads) {
            ReadItems(items, count, [&](Item& item) { Field(item); });
        } else {
            for (Count index = 0; index < count; ++index) Field(items[index]);
        }
    }

    /// Items up to the end of the body.
    template <typename Item>
    void UntilEnd(std::vector<Item>& items) {
        if constexpr (Side::kReads) {
            while (Self().HasMore()) Field(items.emplace_back());
        } else {
            for (Item& item : items) Field(item);
        }
    }

private:
    Side& Self() { return static_cast<Side&>(*this); }

    /// Up to `count` items, each read whole: a body that ends first keeps the items before the end. No item takes less
    /// than a byte, so room is made only for as many as the rest of the body holds bytes.
    template <typename Item, typename Read>
    void ReadItems(std::vector<Item>& items, size_t count, Read read) {
        const size_t room = std::min(count, Self().Remaining());
        items.clear();
        items.reserve(room);
        for (size_t index = 0; index < room; ++index) {
            Item item{};
            read(item);
            if (!Self().Ok()) return;
            items.push_back(std::move(item));
        }
        if (count > room) static_cast<void>(Self().CanHold(count - room));
    }

    template <typename Type>
    void Field(Type& field) {
        if constexpr (std::is_same_v<Type, bool>) {
            As<uint8_t>(field);
        } else if constexpr (std::is_arithmetic_v<Type> || std::is_enum_v<Type>) {
            Self().Bytes({reinterpret_cast<uint8_t*>(&field), sizeof field});
        } else if constexpr (std::is_same_v<Type, std::string_view>) {
            Self().Text(field);
        } else {
            field.Layout(Self());
        }
    }

    template <typename Enum>
    void Field(Flags<Enum>& flags) {
        auto bits = flags.Bits();
        Field(bits);
        flags = Flags<Enum>::FromBits(bits);
    }

    template <typename Item, size_t kCount>
    void Field(std::array<Item, kCount>& items) {
        for (Item& item : items) Field(item);
    }

    WireFormat format;
};

class MessageWriter : public MessageWire<MessageWriter> {
public:
    static constexpr bool kReads = false;
    using MessageWire::MessageWire;

    /// Whether the fields that a message may end without are there.
    bool HasMore(bool wanted = true) const { return wanted; }
    void Fail() {}
    bool Ok() const { return true; }

    /// How much of the body has been written.
    size_t Position() const { return out.Size(); }
    void Bytes(std::span<uint8_t> bytes) { out.WriteBytes(bytes); }
    void Text(std::string_view text) { out.WriteCString(UpToZero(text)); }
    /// All that is left of the body.
    void Rest(ByteView bytes) { out.WriteBytes(bytes); }

    std::vector<uint8_t> Take() { return out.Take(); }

private:
    /// A text ends at its first zero byte.
    static std::string_view UpToZero(std::string_view text) {
        const size_t zero = text.find('\0');
        return zero == std::string_view::npos ? text : std::string_view(text.data(), zero);
    }

    ByteWriter out;
};

class MessageReader : public MessageWire<MessageReader> {
public:
    static constexpr bool kReads = true;
    MessageReader(ByteView body, WireFormat format) : MessageWire(format), in(body) {}

    bool HasMore(bool = true) const { return !in.AtEnd(); }
    bool CanHold(size_t count, size_t itemSize = 1) { return in.Expect(count, itemSize); }
    /// How much of the body has been read, and how much is left.
    size_t Position() const { return in.Position(); }
    size_t Remaining() const { return in.Remaining(); }
    void Seek(size_t position) { in.Seek(position); }
    void Skip(size_t count) { in.Skip(count); }
    /// What has not been read yet, without reading it.
    ByteView Unread() const { return in.Rest(); }
    /// For a field that makes no sense, which a body cut short does not excuse.
    void Fail() {
        nonsense = true;
        in.Fail();
    }
    [[nodiscard]] bool Ok() const { return in.Ok(); }
    /// Whether the body ended before the layout did, with nothing read before that making no sense.
    bool CutShort() const { return !in.Ok() && !nonsense; }

    void Bytes(std::span<uint8_t> bytes) { std::ranges::copy(in.ReadBytes(bytes.size()), bytes.begin()); }
    void Text(std::string_view& text) { text = in.ReadCString(); }
    void Rest(ByteView& bytes) { bytes = in.ReadBytes(in.Remaining()); }

private:
    ByteReader in;
    bool nonsense = false;
};

template <typename Fields>
Message EncodeMessage(Fields fields, WireFormat format = {}) {
    MessageWriter writer(format);
    fields.Layout(writer);
    return {Fields::kType, writer.Take()};
}

/// Nothing for a body that is cut short or makes no sense. Bytes after the last field are ignored.
template <typename Fields>
std::optional<Fields> DecodeMessage(ByteView body, WireFormat format = {}) {
    MessageReader reader(body, format);
    Fields fields;
    fields.Layout(reader);
    return reader.Ok() ? std::optional(std::move(fields)) : std::nullopt;
}

/// The same for a message whose layout hangs on more than the link's format: `fields` come with what it hangs on.
template <typename Fields>
std::optional<Fields> DecodeMessage(ByteView body, WireFormat format, Fields fields) {
    MessageReader reader(body, format);
    fields.Layout(reader);
    return reader.Ok() ? std::optional(std::move(fields)) : std::nullopt;
}

/// The same for a message whose fields may all be cut off: a body that ends early gives what was read before the end,
/// and the fields after it keep the values that `fields` came with. Nothing only for a field that makes no sense.
template <typename Fields>
std::optional<Fields> DecodeWhatArrived(ByteView body, WireFormat format, Fields fields) {
    MessageReader reader(body, format);
    fields.Layout(reader);
    return reader.Ok() || reader.CutShort() ? std::optional(std::move(fields)) : std::nullopt;
}

/// A message without a body.
template <MessageType kMessageType>
struct Signal {
    static constexpr MessageType kType = kMessageType;
    void Layout(auto&) {}
};

/// A message of one field.
template <MessageType kMessageType, typename Field>
struct OneField {
    static constexpr MessageType kType = kMessageType;
    Field value{};
    void Layout(auto& wire) { wire(value); }
};

/// A message of one record id, in the width that the link settled on.
template <MessageType kMessageType>
struct OneId {
    static constexpr MessageType kType = kMessageType;
    uint32_t value = 0xFFFF;
    void Layout(auto& wire) { wire.RecordId(value); }
};

/// A message that is a list of record ids.
template <MessageType kMessageType>
struct IdList {
    static constexpr MessageType kType = kMessageType;
    std::vector<uint32_t> items;
    void Layout(auto& wire) { wire.IdsUntilEnd(items); }
};

/// A message that is a list of items.
template <MessageType kMessageType, typename Item>
struct ItemList {
    static constexpr MessageType kType = kMessageType;
    std::vector<Item> items;
    void Layout(auto& wire) { wire.UntilEnd(items); }
};

/// A message whose body means nothing to its receiver.
template <MessageType kMessageType>
struct OpaqueBody {
    static constexpr MessageType kType = kMessageType;
    ByteView bytes;
    void Layout(auto& wire) { wire.Rest(bytes); }
};

}  // namespace orvak
