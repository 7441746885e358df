// An operation stream in its file form, played with every resource that it names standing for a small icon.

#include "harness/fuzz_input.h"
#include "icons/formats/icon_files.h"

namespace orvak {
namespace {

/// Has every resource at once: a native icon of two states.
struct EveryResource final : IconContext {
    std::unique_ptr<IconContext> Clone() const override { return std::make_unique<EveryResource>(*this); }
    void Load(uint32_t, LoadHandler handler) override { handler(std::nullopt); }
    std::optional<IconFileBytes> File(uint32_t) override { return sample; }

    static inline IconFileBytes sample;
};

IconFileBytes SampleIcon() {
    PixBits sheet(2, 2);
    return writePixels(IconType::kPng, sheet).value_or(IconFileBytes{});
}

}  // namespace
}  // namespace orvak

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    if (EveryResource::sample.empty()) EveryResource::sample = SampleIcon();
    QXIcon icon;
    auto callback = std::make_unique<IconContextCallback>(EveryResource(), [](ClassyCallback&) {});
    (void)readIcon(fuzz::Bytes(data, size), icon, {}, std::move(callback));
    return 0;
}
