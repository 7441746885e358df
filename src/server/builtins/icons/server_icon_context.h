#pragma once

#include "icons/model/icon_context.h"
#include "server/builtins/icons/icon_record.h"

namespace orvak::server {

/// Old worlds count frame delays in ticks: this is a tick's length, in percent of a tenth of a second.
uint32_t IconDelayPercent();

/// Whether the resource exists, and has a type that can hold an icon.
bool HasIconType(ResourceId resource);

/// Takes the icons that a recipe names from the world's resources.
class ServerIconContext final : public IconContext {
public:
    /// `playing` is the record whose pixels are being made, if any.
    explicit ServerIconContext(const IconRecord* playing = nullptr);

    std::unique_ptr<IconContext> Clone() const override { return std::make_unique<ServerIconContext>(*this); }
    void Load(uint32_t, LoadHandler handler) override { handler(std::nullopt); }
    RefPtr<QXIcon> Check(uint32_t id) override;
    std::optional<IconFileBytes> File(uint32_t id) override;
    void NoteUnreadable(uint32_t) override { hasMetUnreadable = true; }

    /// Whether an icon that was asked for came from a file that could not be read.
    bool HasMetUnreadable() const { return hasMetUnreadable; }

private:
    bool isReadingFile;  ///< Other files are then not decoded for their own sake, so that no cycle can form.
    bool hasMetUnreadable = false;
};

}  // namespace orvak::server
