/*
 * Writes a savefile's directories as indented text. `ExportSavefileText` walks the tree with a
 * stack of its own and hands one node at a time to `PrintLine`, which reads the node's data and
 * has a `RecordPrinter` turn it into text. `Print` reads a record's code and picks the method for
 * the rest; lists and appearances come back to `Print` for what they hold. They share one reader,
 * so a method has to consume exactly its own record or the next one is misread. A record that
 * can't be printed becomes `null`, while a node whose data can't be read makes the result false.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "server/model/values/strings.h"
#include "server/storage/savefiles/savefile_operation.h"
#include "server/storage/savefiles/text_form.h"
#include "server/storage/savefiles/value_records.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr int kNumberDigits = 32;
// 57 bytes are 19 groups of three, which give 76 characters. With a multiple of three, padding can
// occur only in the last line, and the importer can decode each line by itself.
constexpr size_t kBytesPerBase64Line = 57;
constexpr uint32_t kMostItemsOnOneLine = 10;
constexpr uint32_t kMostVarsOnOneLine = 5;

/// Prints the records of one node.
class RecordPrinter {
public:
    RecordPrinter(RecordReader in, int nodeDepth, StringEditor& text) : in(in), nodeDepth(nodeDepth), text(text) {}

    void PrintAll() {
        // Prints before it asks for the end, so there must be data; `PrintLine` calls it only when
        // the data isn't empty.
        for (Print(); !in.AtEnd(); Print()) text << ',';
    }

private:
    /// What is missing from a record that was cut short comes out as null, so that the text can still be imported.
    void Print() {
        // The outermost record counts as 1. `Nesting` gives the level back on every return below.
        const Nesting nesting(depth);
        if (depth > kMaxRecordDepth) return GiveUp("unrecognized data");
        switch (const RecordCode code = in.ReadCode()) {
            case RecordCode::kNull: text << "null"; return;
            case RecordCode::kNumber: text << GeneralNumberText(in.ReadFloat(), kNumberDigits); return;
            case RecordCode::kText: return PrintQuoted();
            case RecordCode::kTypePath: return PrintTypePath();
            case RecordCode::kFile: return PrintFile();
            case RecordCode::kOldList:
            case RecordCode::kAssociation:
            case RecordCode::kList: return PrintList(code);
            case RecordCode::kObject:
            case RecordCode::kReference: return PrintReference(code);
            case RecordCode::kOldAppearance: return PrintOldAppearance();
            case RecordCode::kAppearance: return PrintAppearance();
            case RecordCode::kMatrix: return PrintMatrix();
            case RecordCode::kOldObject:
            case RecordCode::kOldBackReference:
            case RecordCode::kOldTurf: return GiveUp("old format");
            default: return GiveUp("unrecognized data");
        }
    }

    void GiveUp(const char* reason) {
        // Where this record ends is unknown, so what follows it can't be found either. The reader
        // is marked as failed instead of going on from a wrong place.
        text << "null /*" << reason << "*/";
        in.Fail();
    }

    // A node at depth 2 has its name after one tab and its broken lines after three, so values
    // stay apart from the names of its children, which have two.
    void BreakLine() { text.Add('\n').AddTabs(nodeDepth + 1); }

    std::string_view ReadText() {
        const std::string_view stored = in.ReadStoredText().value_or("");
        // Keeps what comes before the first zero byte. Without one, `find` gives `npos` and the
        // whole text stays.
        return stored.substr(0, stored.find('\0'));
    }

    void PrintQuoted() { text.Add('"').AddQXEscaped(ReadText()).Add('"'); }

    /// A sound path needs no escapes. A damaged one must not pass for syntax.
    void PrintTypePath() {
        const std::string_view path = ReadText();
        // An empty path fails this test too, as it has no leading slash.
        const bool isPath = path.starts_with('/') && path.find("//") == std::string_view::npos;
        text.AddQXPathEscaped(isPath ? path : "null");
    }

    void PrintFile() {
        const ResourceId resource = in.ReadFile();
        const std::optional<std::vector<uint8_t>> contents = world.resources->ReadContents(resource);
        const CacheEntry* entry = world.resources->GetEntry(resource);
        if (!contents || !entry) {
            text << "null /*invalid data*/";
            return;
        }
        const RscType type = PlainRscType(entry->type);
        text.Add("filedata(\"name=").AddUrlEncoded(entry->name);
        // The importer takes the type from the name when `ext` is absent, so it is written only
        // where the name would give another type.
        if (type != GetRscTypeByExt(entry->name)) text << ";ext=" << GetRscExtByType(type);
        text.AddPrintf(";length=%u;crc32=0x%x;encoding=base64\",{\"\n", entry->size, entry->crc);
        for (ByteReader rest(*contents); !rest.AtEnd();) {
            text.AddBase64(rest.ReadBytes(std::min(rest.Remaining(), kBytesPerBase64Line))).Add('\n');
        }
        text << "\"})";
    }

    void PrintList(RecordCode code) {
        text << "list(";
        // An association is also written as `list(`, so its text comes back through `ParseList`
        // and not through `ParseAssociation`.
        ListRunReader runs(in, code);
        for (bool isFirst = true; runs.HasItem(); isFirst = false) {
            if (!isFirst) text << ',';
            if (code == RecordCode::kAssociation || runs.RunLength() > kMostItemsOnOneLine) BreakLine();
            Print();
            // `EndKey` belongs between a key and its value: it tells whether the item just printed
            // has a value, which is then the next record.
            if (runs.EndKey()) PrintAssigned();
        }
        text << ')';
    }

    void PrintAssigned() {
        text << " = ";
        Print();
    }

    void PrintReference(RecordCode code) {
        text << "object(";
        PrintQuoted();
        if (code == RecordCode::kReference) text << ',' << in.ReadI32();
        text << ')';
    }

    void PrintOldAppearance() {
        text << "appearance(";
        // Bit 0 stands for the first field, and an absent field leaves its comma behind. Mask 5
        // (binary 101) prints a value, a comma, nothing, a comma and a value, as in
        // `appearance(1,,2)`.
        for (unsigned mask = in.ReadU8(); mask != 0; mask >>= 1) {
            if (mask & 1) Print();
            if (mask > 1) text << ',';
        }
        text << ')';
    }

    void PrintAppearance() {
        // The layout depends on the count, which comes after the type.
        StringEditor type;
        const RecordCode typeCode = in.ReadCode();
        if (typeCode == RecordCode::kTypePath) {
            // The temporary printer reads from a copy of `in`, so this printer's own reader is
            // still in front of the path. The `ReadText` below moves it past.
            RecordPrinter(in, nodeDepth, type).PrintTypePath();
            ReadText();
        } else if (typeCode != RecordCode::kNull) {
            return GiveUp("unrecognized data");
        }
        const uint32_t count = in.ReadU32();
        bool isFirst = true;
        const auto beginVar = [&] {
            const bool follows = !std::exchange(isFirst, false);
            if (follows) text << ',';
            // The type isn't part of `count`. With 5 vars everything stays on one line; with 6
            // each gets its own, and so does the type.
            if (count > kMostVarsOnOneLine) return BreakLine();
            if (follows) text << ' ';
        };

        text << "mutable_appearance(";
        if (!type.View().empty()) {
            beginVar();
            text << "appearance = " << type.View();
        }
        // A damaged count can be far larger than the data, so the end of the data stops the loop
        // as well.
        for (uint32_t index = 0; index < count && !in.AtEnd(); ++index) {
            beginVar();
            PrintVarName(ReadText());
            PrintAssigned();
        }
        text << ')';
    }

    /// One that no var can have is made harmless.
    void PrintVarName(std::string_view name) {
        const auto isLetter = [](char c) { return IsAsciiAlpha(c) || c == '_'; };
        text << (!name.empty() && std::ranges::all_of(name, isLetter) ? name : "_");
    }

    void PrintMatrix() {
        const char* before = "matrix(";
        for (const float number : in.ReadMatrix().ToFloats()) text << std::exchange(before, ",") << number;
        text << ')';
    }

    RecordReader in;
    // Sets the indentation only; `depth` counts records within records.
    int nodeDepth;
    StringEditor& text;
    uint32_t depth = 0;
};

bool PrintLine(SavefileFile& file, SavefileNode& node, int depth, StringEditor& text) {
    const std::string_view name = depth > 0 ? StringText(node.Name()) : "";
    const NodeData data = file.ReadData(node);
    const bool hasData = data && !data->empty();
    text.AddTabs(std::max(depth - 1, 0));
    // The top node at depth 0 has no name to show, so its values are put under `.`; without values
    // its line stays empty.
    if (depth > 0 || hasData) text.AddQXPathEscaped(name.empty() ? "." : name);
    if (hasData) {
        text << " = ";
        RecordPrinter(RecordReader(*data, file.Version()), depth, text).PrintAll();
    }
    text << '\n';
    // Null data means that reading failed. Empty data is a directory without values and counts as
    // success.
    return data != nullptr;
}

}  // namespace

bool ExportSavefileText(SavefileFile& file, SavefileNode& top, StringEditor& text, TopName topName) {
    struct Line {
        SavefileNode* node;
        int depth;
    };
    bool isWhole = true;
    for (std::vector<Line> waiting{{&top, topName == TopName::kShown ? 1 : 0}}; !waiting.empty();) {
        const auto [node, depth] = waiting.back();
        waiting.pop_back();
        // Ends the whole export, not just this branch. The lines added so far stay in `text`.
        if (std::cmp_greater(depth, kMaxNodeDepth)) return false;
        // `&=` doesn't short-circuit, so the remaining nodes are still printed after one has
        // failed.
        isWhole &= PrintLine(file, *node, depth, text);

        const size_t firstChild = waiting.size();
        for (const auto& [name, child] : node->children) waiting.push_back({child, depth + 1});
        // The last entry is taken first, so the children are sorted by falling rank: ranks 3, 1, 2
        // are stored as 3, 2, 1 and printed as 1, 2, 3. Only the new part is sorted, which keeps a
        // node's children directly below it and ahead of its siblings.
        std::ranges::sort(std::span(waiting).subspan(firstChild), std::greater(),
                          [](Line line) { return line.node->rank; });
    }
    return isWhole;
}

}  // namespace orvak::server
