#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "net/protocol/map_tick_records.h"

// Screen objects, the stat panels and the command line.

namespace orvak::to_client {

/// One edit of the client's list of screen objects.
struct ScreenEdit {
    enum Op : uint8_t { kRemove = 1, kAdd = 2, kTouch = 3 };

    Op op = kAdd;
    uint32_t position = 0;  ///< `kRemove`: the first of `count` entries.
    uint16_t count = 1;
    ShownValue<> object;  ///< `kAdd` appends it; `kTouch` only makes it known.
};

/// Message 118: edits of the screen list, each in a section that gives the offset in the body at which it ends. A
/// reader stops a section at the body's end, and skips one that ends behind where it stands.
struct ScreenObjects {
    static constexpr MessageType kType = MessageType::kScreenObjects;
    /// A writer starts another message once the body has grown past this.
    static constexpr size_t kFullBody = 1007;

    std::vector<ScreenEdit> edits;

    template <typename Wire>
    void Layout(Wire& wire) {
        if constexpr (Wire::kReads) {
            while (wire.HasMore() && wire.Ok()) ReadSection(wire);
        } else {
            for (ScreenEdit& edit : edits) {
                MessageWriter payload(wire.Format());
                LayoutPayload(payload, edit);
                std::vector<uint8_t> bytes = payload.Take();
                auto end = static_cast<uint16_t>(wire.Position() + sizeof(uint8_t) + sizeof(uint16_t) + bytes.size());
                ByteView view = bytes;
                wire(edit.op, end);
                wire.Rest(view);
            }
        }
    }

private:
    template <typename Wire>
    static void LayoutPayload(Wire& wire, ScreenEdit& edit) {
        if (edit.op == ScreenEdit::kRemove) return wire(edit.position, edit.count);
        wire(edit.object);
    }

    template <typename Wire>
    void ReadSection(Wire& wire) {
        ScreenEdit::Op op{};
        uint16_t end = 0;
        wire(op, end);
        const size_t stop = std::min<size_t>(end, wire.Position() + wire.Remaining());
        const bool known = op == ScreenEdit::kRemove || op == ScreenEdit::kAdd || op == ScreenEdit::kTouch;
        while (known && wire.Position() < stop && wire.Ok()) {
            ScreenEdit& edit = edits.emplace_back(ScreenEdit{.op = op});
            LayoutPayload(wire, edit);
        }
        if (wire.Position() < stop) wire.Seek(stop);
    }
};

/// One line of a stat panel.
struct StatLine {
    std::string_view name;
    ShownValue<> value;
    uint16_t position = 0;
    void Layout(auto& wire) { wire(name, value, position); }
};

/// Message 106: what changed in the stat panels.
struct StatPanels {
    static constexpr MessageType kType = MessageType::kStats;
    enum Field : uint8_t { kObject = 0x1, kPanels = 0x2, kShownPanel = 0x4, kLocation = 0x8 };

    /// Not sent. A reader or writer that leaves it has the newest layout.
    PeerVersion peer{.version = UINT32_MAX};

    uint8_t fields = 0;
    /// The serial of the panel that the client chose last (message 107), 0 before it chose one: the client drops
    /// lines that answer a panel it has left since. Sent from `kStatSerialSince`.
    uint8_t serial = 0;
    ShownValue<> object;
    std::vector<std::string_view> panels;
    uint16_t shownPanel = 0;  ///< Its position in the panels, or their count when it is not one of them.
    ShownValue<> location;
    std::vector<StatLine> changed;
    std::vector<uint16_t> removed;  ///< Positions, from the last line to the first.

    void Layout(auto& wire) {
        wire(fields);
        if (peer.version >= kStatSerialSince) wire(serial);
        if (fields & kObject) wire(object);
        if (fields & kPanels) wire.template Counted<uint16_t>(panels);
        if (fields & kShownPanel) wire(shownPanel);
        if (fields & kLocation) wire(location);
        wire.template Counted<uint16_t>(changed);
        wire.template Counted<uint16_t>(removed);
    }
};

/// Message 156: the prompt of the command line, then its text.

/// Message 156: the prompt of the command line, then its text.
using CommandTexts = TwoTexts<MessageType::kCommandTexts>;

}  // namespace orvak::to_client
