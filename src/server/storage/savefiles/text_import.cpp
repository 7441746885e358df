#include <vector>

#include "server/storage/savefiles/text_form.h"
#include "server/storage/savefiles/text_parser.h"

namespace orvak::server {
namespace {

using enum TokenKind;

class Importer {
public:
    Importer(SavefileFile& file, SavefileNode& top, std::string_view text)
        : file(file), parser(text), blocks{top.shared_from_this()} {}

    bool Import() { return parser.Finish(ParseEntries()); }

private:
    /// Up to the end, or to a closing brace too many.
    bool ParseEntries() {
        for (;;) {
            parser.SkipStatementEnds();
            const LexToken& token = parser.Token();
            const bool isOutermost = blocks.size() == 1;
            if (token.Is(kEnd)) return isOutermost || parser.Expected("}");
            if (token.Is(kRightBrace)) {
                if (isOutermost) return true;
                CloseBlock();
            } else if (!ParseEntry()) {
                return false;
            }
        }
    }

    /// Another block may follow for the same entry.
    void CloseBlock() {
        parser.Next();
        if (parser.Token().Is(kLeftBrace)) {
            parser.NextInLine();
        } else {
            blocks.pop_back();
        }
    }

    bool ParseEntry() {
        const LexToken& token = parser.Token();
        if (!parser.IsAtName() && !parser.IsAtAssignment() && !token.Is(kLeftBrace)) return false;
        SavefileNode* directory = file.Tree().Revive(*blocks.back());
        SavefileNode* node =
            directory ? file.Tree().Resolve(*directory, parser.ParseName(), MissingNodes::kCreate) : nullptr;
        // The tree has logged why: the file is full or, as a text can make it, the path is too deep.
        if (!node) return parser.Expected(kMaxNodeDepthText);
        if (!ParseData(*node)) return false;

        if (token.Is(kLeftBrace)) {
            // No deeper than an export can write it back.
            if (blocks.size() >= kMaxNodeDepth) return parser.Expected(kMaxNodeDepthText);
            blocks.push_back(node->shared_from_this());
            parser.NextInLine();
            return true;
        }
        return token.Is(kStatementEnd) || token.Is(kEnd) || token.Is(kRightBrace) || parser.Expected(";");
    }

    /// An entry replaces what was there, even when it has no values.
    bool ParseData(SavefileNode& node) {
        RecordWriter records(file.Version());
        if (parser.IsAtAssignment()) {
            parser.Next();
            if (!parser.ParseValues(records)) return false;
        }
        file.DiscardOldData(node);
        return file.WriteData(node, records.Bytes());
    }

    SavefileFile& file;
    SavefileTextParser parser;
    std::vector<NodeRef> blocks;  ///< The directories whose blocks are open, outermost first.
};

}  // namespace

bool ImportSavefileText(SavefileFile& file, SavefileNode& top, std::string_view text) {
    return Importer(file, top, text).Import();
}

}  // namespace orvak::server
