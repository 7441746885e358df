// How error reports describe the running procs.

#include <vector>

#include "server/model/map/locations.h"
#include "server/model/values/strings.h"
#include "server/procs/call_stack.h"
#include "server/procs/execution.h"
#include "server/procs/runtime_errors.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

// Cuts names in the call lines only; the heading gives the name in full.
constexpr size_t kLongestProcName = 50;

/// Of a longer chain, so many frames are shown at each end.
constexpr size_t kFramesAtEachEnd = 10;

std::string Heading(const ProcFrame& frame) {
    const StringId path = GetProcRecord(frame.layout->id)->path;
    std::string text =
        StrCat(frame.flags == CallFlag::kVerbs ? "verb" : "proc", " name: ", StringText(frame.layout->name));
    if (path != kNoId) text += StrCat(" (", StringText(path), ")");
    text += '\n';
    // The source line is left out unless both the file and the line are known.
    if (const SourcePosition source = ErrorPositionOf(frame); source.file != kNoId && source.line != 0) {
        StrAppendFormat(text, "  source file: %s,%u\n", StringText(source.file).data(), source.line);
    }
    return text;
}

// The text ends without a line break; `FormatCallStack` supplies it.
std::string Actors(ProcFrame& frame) {
    // When both are the same value, `usr` reads "(src)" and its location is left out, since it
    // would repeat that of `src`.
    const bool areOne = frame.Usr() == frame.Src();
    std::string text = "  usr: " + (areOne ? "(src)" : ShortValueText(frame.Usr()));
    text += "\n  src: " + ShortValueText(frame.Src());
    if (!areOne && IsMovableTag(frame.Usr().tag)) text += "\n  usr.loc: " + ShortValueText(GetValueLoc(frame.Usr()));
    if (IsMovableTag(frame.Src().tag)) text += "\n  src.loc: " + ShortValueText(GetValueLoc(frame.Src()));
    return text;
}

std::string CallLine(ProcFrame& frame) {
    // A `src` that is not true, such as null, gets no prefix, and the line starts with the proc's
    // name.
    std::string text = ValueIsTrue(frame.Src()) ? ShortValueText(frame.Src()) + ": " : "";
    text += StrCat(StringText(frame.layout->name).substr(0, kLongestProcName), "(");
    for (uint32_t index = 0; index < frame.argCount; ++index) {
        if (index > 0) text += ", ";
        text += ShortValueText(frame.Arguments()[index]);
    }
    return text + ")\n";
}

std::string CallLines() {
    std::vector<ProcFrame*> frames;
    for (ProcFrame* frame = callStack.running; frame; frame = frame->caller) frames.push_back(frame);
    // Up to 21 frames are shown in full, since replacing a single one with dots would save no
    // line.
    if (frames.size() > 2 * kFramesAtEachEnd + 1) {
        // Of 25 frames, 11 to 14 are erased and 10 becomes the null that prints as dots. That
        // leaves the 10 innermost, the dots and the 10 outermost, with 5 frames hidden.
        frames.erase(frames.begin() + kFramesAtEachEnd + 1, frames.end() - kFramesAtEachEnd);
        frames[kFramesAtEachEnd] = nullptr;
    }
    std::string text;
    for (ProcFrame* frame : frames) text += frame ? CallLine(*frame) : "...\n";
    return text;
}

}  // namespace

// Gives an empty text when no proc is running. The short form stops after the heading, and the
// full one goes on with the actors and the calls, innermost first.
std::string FormatCallStack(StackDetail detail) {
    if (!callStack.running) return {};
    std::string text = Heading(*callStack.running);
    if (detail == StackDetail::kShort) return text;
    text += Actors(*callStack.running);
    text += "\n  call stack:\n";
    return text + CallLines();
}

std::string CallStackText() {
    return FormatCallStack(StackDetail::kFull);
}

}  // namespace orvak::server
