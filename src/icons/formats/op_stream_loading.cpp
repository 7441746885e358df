/*
 * Plays an operation stream into an icon once the loading of the resources it names is settled.
 * Each PendingIconStream counts what it still awaits. A resource that is itself such a stream gets
 * a PendingIconStream of its own, which saves its icon in the context before it reports back to
 * the outer one. The last report plays the stream and runs onPlayed, which for the outermost
 * stream is the caller's callback.
 */
#include "icons/formats/op_stream_loading.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "icons/formats/icon_files.h"
#include "icons/operations/icon_reading.h"
#include "icons/operations/op_stream_player.h"

namespace orvak {
namespace {

/// A stream that waits for its resources. The handlers that wait for those keep it alive.
class PendingIconStream : public std::enable_shared_from_this<PendingIconStream> {
public:
    /// `outerIds` are the resources whose reading has led here.
    PendingIconStream(IconOpStream stream, RefPtr<QXIcon> icon, const IconContext& context,
                      std::vector<uint32_t> outerIds, std::function<void()> onPlayed)
        : stream(std::move(stream)),
          icon(std::move(icon)),
          context(context),
          outerIds(std::move(outerIds)),
          onPlayed(std::move(onPlayed)) {}

    void Start() {
        for (const uint32_t id : IconOpStreamRefs(stream)) {
            // outerIds is the path down to this stream, so a resource that names itself, directly
            // or through others, is not loaded again, and nesting ends at kDeepestIconStream.
            if (outerIds.size() == kDeepestIconStream || std::ranges::find(outerIds, id) != outerIds.end()) continue;
            // Counted before Load, which may run the handler before it returns.
            ++awaited;
            context->Load(id, [self = shared_from_this(), id](std::optional<IconFileBytes> file) {
                self->OnLoaded(id, std::move(file));
            });
        }
        // Gives up the count held for Start. Without it, a first resource that loads at once would
        // bring the count to 0 while others are still to be requested.
        CompleteOne();
    }

private:
    void OnLoaded(uint32_t id, std::optional<IconFileBytes> file) {
        if (context->Check(id)) return CompleteOne();
        if (!file) file = context->File(id);
        std::optional<IconOpStream> nested = file ? IconOpStream::Read(*file) : std::nullopt;
        if (!nested) return CompleteOne();

        std::vector<uint32_t> ids = outerIds;
        ids.push_back(id);
        auto nestedIcon = MakeRef<QXIcon>();
        const auto save = [self = shared_from_this(), id, nestedIcon] {
            self->context->Save(id, nestedIcon);
            self->CompleteOne();
        };
        std::make_shared<PendingIconStream>(std::move(*nested), nestedIcon, *context, std::move(ids), save)->Start();
    }

    void CompleteOne() {
        if (--awaited > 0) return;
        PlayIconOpStream(stream, *icon, *context);
        onPlayed();
    }

    IconOpStream stream;
    RefPtr<QXIcon> icon;
    IconContextStub context;
    std::vector<uint32_t> outerIds;
    std::function<void()> onPlayed;
    int awaited = 1;  ///< One is for `Start` itself.
};

}  // namespace

void LoadIconStream(IconOpStream stream, QXIcon& icon, std::unique_ptr<IconContextCallback> callback) {
    const IconContext& context = *callback->context;
    // A callback deletes itself when it is run, and must be deleted when it never is.
    const auto run = [held = std::make_shared<std::unique_ptr<IconContextCallback>>(std::move(callback))] {
        // Released first, so that `held` does not delete it a second time. std::function needs a
        // callable that can be copied, hence the shared_ptr around the unique_ptr.
        held->release()->Callback();
    };
    std::make_shared<PendingIconStream>(std::move(stream), RefPtr(&icon), context, std::vector<uint32_t>(), run)
        ->Start();
}

// Without a callback readIcon never answers kPending, and a resource that is an operation stream
// fails here.
bool ReadStreamResource(const IconFileBytes& file, QXIcon& icon, const IconContext& context) {
    return readIcon(file, icon, {context.version, context.delayPercent}) == IconReadResult::kRead;
}

}  // namespace orvak
