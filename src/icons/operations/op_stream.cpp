/*
 * Writes icon operations as bytes and splits such bytes into operations again. The Add methods
 * append an opcode and its operands, pushing values such as colours and state names before the
 * operation that takes them off the stack. NextIconOp reads one operation at a time, using a table
 * of operand sizes and stack needs, and stops at a zero opcode or a cut-off operand. Writer and
 * table must agree on each size, or the bytes after an operation would be read as the wrong
 * opcodes.
 */
#include "icons/operations/op_stream.h"

#include <algorithm>

#include "utils/diagnostics/debug_io.h"
#include "utils/numbers/conversions.h"

namespace orvak {
namespace {

using enum IconOpcode;

constexpr std::string_view kFileMark = "KVTQ";

struct OpShape {
    IconOpcode opcode;
    uint8_t operandBytes;  ///< Without the text of `kPushText` and the floats of `kMapColors`.
    // Counts the icon to be changed as well: `kSwapColor` has 3, the icon and two colours. With 0
    // the player treats the operation as a push.
    uint8_t needs;
};

// An opcode without an entry here is reported as unknown. The 1 of `kPushText` is its closing zero
// byte, that of `kMapColors` its count byte.
constexpr OpShape kShapes[] = {
    {kPushRef, 5, 0},    {kPushColor, 4, 0}, {kPushNumber, 4, 0},
    {kPushText, 1, 0},   {kDuplicate, 0, 0}, {kNothing, 0, 0},
    {kExtract, 3, 2},    {kInsert, 7, 3},    {kBlend, 1, 2},
    {kIntensity, 12, 1}, {kFlip, 1, 1},      {kTurn, 4, 1},
    {kTurnSmooth, 4, 1}, {kShift, 4, 1},     {kSwapColor, 1, 3},
    {kDrawBox, 8, 2},    {kMapColors, 1, 1}, {kScale, 4, 1},
    {kCrop, 8, 1},       {kBlendAt, 5, 2},   {kInsertFractional, 7, 3},
};

/// The number between two of the pushes. It means nothing, but like them needs no value.
constexpr auto kUnusedPush = static_cast<IconOpcode>(2);

size_t VariableOperandBytes(IconOpcode opcode, ByteView rest) {
    // For "abc" and a zero byte this is 3, and the fixed byte makes 4. Without a zero byte it is
    // all the rest, so the fixed byte runs past the end and the operation counts as cut short.
    if (opcode == kPushText) return std::min(AsText(rest).find('\0'), rest.size());
    if (opcode == kMapColors && !rest.empty()) return std::min<size_t>(rest[0], kColorMapWithAlphaSize) * sizeof(float);
    return 0;
}

// All negative numbers become -1 and large ones 127: -5 gives -1, and 200 gives 127.
int8_t ToSignedByte(int number) {
    return static_cast<int8_t>(std::clamp(number, -1, INT8_MAX));
}

}  // namespace

void IconOpStream::Begin() {
    Clear();
    Add(kNothing);
}

std::optional<uint32_t> IconOpStream::SingleRef() const {
    ByteReader in(Bytes());
    std::optional<IconOp> first = NextIconOp(in);
    // A further operation leaves bytes unread, so the stream is then no single reference. The
    // direction count is ignored.
    return first && first->opcode == kPushRef && in.AtEnd() ? std::optional(first->operands.ReadU32()) : std::nullopt;
}

void IconOpStream::AddRef(uint32_t id, uint8_t dirs) {
    Add(kPushRef);
    out.WriteU32(id);
    out.WriteU8(dirs);
}

void IconOpStream::AddColor(ColRGBA color) {
    Add(kPushColor);
    out.WriteU32(ColorTou4c(color));
}

void IconOpStream::AddFloat(float number) {
    Add(kPushNumber);
    out.WriteFloat(number);
}

void IconOpStream::AddString(std::string_view text) {
    Add(kPushText);
    // A zero byte ends the text in the stream, so the text is cut at its first one; what followed
    // would be read as opcodes.
    out.WriteCString(text.substr(0, text.find('\0')));
}

void IconOpStream::AddShorts(std::initializer_list<int> numbers) {
    for (const int number : numbers) out.WriteI16(static_cast<int16_t>(std::clamp(number, INT16_MIN, INT16_MAX)));
}

void IconOpStream::AddSelection(IconOpcode opcode, const IconSelection& selection) {
    // The name goes before the opcode, to be on the stack when the operation runs. A number takes
    // its place when there is no name, which keeps the count of values right.
    selection.state ? AddString(*selection.state) : AddFloat(0);
    Add(opcode);
    for (const int number : {selection.dir, selection.frame, selection.moving}) out.WriteI8(ToSignedByte(number));
}

void IconOpStream::AddExtract(const IconSelection& selection) {
    AddSelection(kExtract, selection);
}

void IconOpStream::AddInsert(const IconSelection& place, float delay) {
    const int32_t wholeDelay = TruncateToInt32(delay);
    // A delay of 2 is written as an integer, while 1.5 truncates to 1, differs and goes out as a
    // float. NaN equals nothing, so it takes the float form too.
    const bool isWhole = static_cast<float>(wholeDelay) == delay;
    AddSelection(isWhole ? kInsert : kInsertFractional, place);
    isWhole ? out.WriteI32(wholeDelay) : out.WriteFloat(delay);
}

void IconOpStream::AddBlend(IconBlendMode mode, int x, int y) {
    // The short form stands for (1, 1), which the player fills in.
    const bool isPlaced = x != 1 || y != 1;
    Add(isPlaced ? kBlendAt : kBlend);
    out.WriteU8(ToUnderlying(mode));
    if (isPlaced) AddShorts({x, y});
}

void IconOpStream::AddIntensity(float r, float g, float b) {
    Add(kIntensity);
    for (const float factor : {r, g, b}) out.WriteFloat(factor);
}

void IconOpStream::AddFlip(int dirIndex) {
    Add(kFlip);
    out.WriteI8(ToSignedByte(dirIndex));
}

void IconOpStream::AddTurn(float degrees, bool antialias) {
    Add(antialias ? kTurnSmooth : kTurn);
    out.WriteFloat(degrees);
}

void IconOpStream::AddShift(int dirIndex, int offset, bool wrap) {
    Add(kShift);
    out.WriteI8(ToSignedByte(dirIndex));
    AddShorts({offset});
    out.WriteU8(wrap);
}

void IconOpStream::AddSwapColor(ColRGBA from, ColRGBA to, bool matchAlpha) {
    // Old colour first, then new: the player tells them apart by their order on the stack.
    AddColor(from);
    AddColor(to);
    Add(kSwapColor);
    out.WriteU8(matchAlpha);
}

void IconOpStream::AddDrawBox(ColRGBA color, int x1, int y1, int x2, int y2) {
    AddColor(color);
    Add(kDrawBox);
    AddShorts({x1, y1, x2, y2});
}

void IconOpStream::AddMapColors(std::span<const float> matrix) {
    // Keeps the count within the limit that the reader applies, so both agree where the operation
    // ends.
    matrix = matrix.first(std::min(matrix.size(), kColorMapWithAlphaSize));
    Add(kMapColors);
    out.WriteU8(static_cast<uint8_t>(matrix.size()));
    for (const float entry : matrix) out.WriteFloat(entry);
}

void IconOpStream::AddScale(int width, int height) {
    Add(kScale);
    AddShorts({width, height});
}

void IconOpStream::AddCrop(int x1, int y1, int x2, int y2) {
    Add(kCrop);
    AddShorts({x1, y1, x2, y2});
}

bool IconOpStream::IsFile(ByteView file) {
    return AsText(file).starts_with(kFileMark);
}

std::optional<IconOpStream> IconOpStream::Read(ByteView file) {
    ByteReader in(file);
    in.Skip(kFileMark.size());
    const ByteView bytes = in.ReadBytes(in.ReadU32());
    // Bytes after the stated length are ignored; a length beyond the end of the file gives
    // nothing.
    return IsFile(file) && in.Ok() ? std::optional(IconOpStream(bytes)) : std::nullopt;
}

std::vector<uint8_t> IconOpStream::Write() const {
    ByteWriter file;
    file.WriteText(kFileMark);
    file.WriteU32(static_cast<uint32_t>(Size()));
    file.WriteBytes(Bytes());
    return file.Take();
}

std::optional<IconOp> NextIconOp(ByteReader& stream) {
    const auto opcode = static_cast<IconOpcode>(stream.ReadU8());
    // A zero opcode ends the stream even when bytes follow it.
    if (opcode == kEnd) return std::nullopt;
    const OpShape* shape = std::ranges::find(kShapes, opcode, &OpShape::opcode);
    // The operand size of an unknown opcode can't be known, so nothing is skipped and the next
    // call takes the following byte as an opcode.
    if (shape == std::end(kShapes)) return IconOp{opcode, {}, false, opcode == kUnusedPush ? 0u : 1u};
    const ByteView operands = stream.ReadBytes(shape->operandBytes + VariableOperandBytes(opcode, stream.Rest()));
    return stream.Ok() ? std::optional(IconOp{opcode, ByteReader(operands), true, shape->needs}) : std::nullopt;
}

std::vector<uint32_t> IconOpStreamRefs(const IconOpStream& stream) {
    std::vector<uint32_t> ids;
    ByteReader in(stream.Bytes());
    while (std::optional<IconOp> op = NextIconOp(in)) {
        // Ids keep their duplicates, and streams behind the ids are not opened.
        if (op->opcode == kPushRef) ids.push_back(op->operands.ReadU32());
    }
    std::erase(ids, kBlankIconRef);
    return ids;
}

void ReportUnknownIconOp() {
    InternalBugPrinter("Unrecognized icon opcode\n");
}

}  // namespace orvak
