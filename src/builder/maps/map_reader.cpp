/*
 * Parses map text into symbols, which bind a key to the contents of a cell, and blocks, whose rows
 * index those symbols. MapReader goes through the file once and in order, so a grid can use only
 * keys defined above it, and a default applies only to symbols defined below it. Definitions and
 * headers are read as tokens, but the inside of a grid is read character by character from the
 * lexer that the token stream shares. StartGridText must therefore come right before ReadGrid, and
 * a fresh token must be fetched after it. Map extents grow with each block and are checked before
 * they are stored.
 */
#include "builder/maps/map_reader.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "builder/maps/constant_parser.h"
#include "builder/maps/map_pops.h"
#include "builder/parser/token_stream.h"

namespace orvak::builder {
namespace {

enum class Reading { kEverything, kSymbolsOnly };

class MapReader {
public:
    MapReader(const Generation& compile, std::string_view path)
        : compile(compile), tokens({compile.lexer, compile.tree, compile.report}, path) {}

    [[nodiscard]] bool Read(Reading reading);

    MapText map;

private:
    using Header = std::array<uint32_t, 6>;

    bool ReadSymbol();
    bool ReadEntries(CellContents& contents);
    bool ReadEntry(CellContents& contents);

    bool ReadBlock();
    bool ReadHeader(Header& header);
    bool ReadCoordinate(uint32_t& coordinate, bool isOneBased);
    bool StartGridText();
    bool ReadGrid(MapText::Block& block);
    bool Cover(uint64_t x, uint64_t y, uint64_t z);

    bool Expect(bool found, const char* message) const { return found || tokens.ParseError("%s", message); }
    /// Within a grid there is no current token to take the line from.
    SourcePosition GridPosition() const { return {compile.lexer.GetLine(), compile.lexer.GetFileIndex()}; }

    const Generation& compile;
    TokenFile tokens;
    // Works on the reader's own token stream, so after a pop the reader carries on at the token
    // behind it.
    ConstantParser constants{compile, tokens};
    std::unordered_map<std::string, uint32_t> symbolsByKey;
    CellContents defaults;
    size_t keyLength = 0;  ///< Of the latest run of definitions; 0 before the first.
    // Set by a block and cleared by the next keyed definition, which may then choose a new key
    // length.
    bool followsGrid = false;
};

bool MapReader::Read(Reading reading) {
    if (!tokens.IsOpen()) return false;
    // A line end at the top of the file would otherwise count as unexpected input.
    if (tokens.At(TokenKind::kStatementEnd)) tokens.NextPlain();
    while (!tokens.At(TokenKind::kEnd) && !compile.report.IsHalted()) {
        if (tokens.At(TokenKind::kText)) {
            if (!ReadSymbol()) return false;
        } else if (tokens.At(TokenKind::kLeftParen)) {
            if (reading == Reading::kSymbolsOnly) return true;
            if (!ReadBlock()) return false;
        } else {
            return tokens.ParseError("unexpected input: %s", tokens.Text().c_str());
        }
        if (!Expect(tokens.At(TokenKind::kStatementEnd) || tokens.At(TokenKind::kEnd), "expected end of statement"))
            return false;
        tokens.NextPlain();
    }
    return true;
}

bool MapReader::ReadSymbol() {
    MapSymbol symbol;
    if (tokens.Token().text.size() <= kMaxMapKeyLength) symbol.key = tokens.Token().text;
    if (!symbol.key.empty()) {
        // After keys such as "a" and "b" and a grid, a key "aa" changes the length from 1 to 2.
        // Another one-letter key right after it is then reported.
        if (keyLength == 0 || std::exchange(followsGrid, false)) keyLength = symbol.key.size();
        if (symbol.key.size() != keyLength) {
            // Reading goes on after this report, as it does after the type and area reports in
            // ReadEntry, so one pass can find several mistakes.
            tokens.ParseError("expecting symbol of length %zu: \"%s\"", keyLength, symbol.key.c_str());
        }
    }
    tokens.Next();
    if (!Expect(tokens.At(Symbol::kAssign), "expected =")) return false;
    tokens.Next();
    if (!ReadEntries(symbol.contents)) return false;

    // An empty key defines the default. It is kept aside, gets no index, and replaces any default
    // before it.
    if (symbol.key.empty()) {
        defaults = std::move(symbol.contents);
        return true;
    }
    symbol.contents.MergeDefault(defaults);
    // The index is taken before the push. When a key is defined again, later grids get the new
    // symbol, while blocks already read hold the old index and keep their contents.
    symbolsByKey[symbol.key] = static_cast<uint32_t>(map.symbols.size());
    map.symbols.push_back(std::move(symbol));
    return true;
}

bool MapReader::ReadEntries(CellContents& contents) {
    if (!tokens.At(TokenKind::kLeftParen)) return ReadEntry(contents);
    // Each round steps over the opening parenthesis or a comma. A line end after an entry is
    // skipped, so a list may span lines.
    do {
        tokens.NextPlain();
        if (!ReadEntry(contents)) return false;
        if (tokens.At(TokenKind::kStatementEnd)) tokens.NextPlain();
    } while (tokens.At(TokenKind::kComma));
    if (!Expect(tokens.At(TokenKind::kRightParen), "expected )")) return false;
    tokens.Next();
    return true;
}

bool MapReader::ReadEntry(CellContents& contents) {
    // An empty entry is no error, which lets "()" and a trailing comma pass.
    if (!constants.AtMapPop()) return true;
    const std::optional<MapPopId> pop = constants.ParseMapPop();
    if (!pop) return false;
    switch (MapPopOrEmpty(compile.database, *pop).type.tag) {
        case ValueTag::kObjType:
        case ValueTag::kMobType:
        case ValueTag::kResource: contents.objects.push_back(*pop); break;
        case ValueTag::kTurfType:
            // The last turf listed becomes the cell's turf, and those before it move to the
            // objects in order. Turfs A, B, C give objects A, B and turf C.
            if (contents.turf != kNoId) contents.objects.push_back(contents.turf);
            contents.turf = *pop;
            break;
        case ValueTag::kAreaType:
            if (contents.area != kNoId) tokens.ParseError("multiple areas");
            contents.area = *pop;
            break;
        default: tokens.ParseError("unknown type");
    }
    return true;
}

// The size must hold both the extents in the header and the cells actually present. A block whose
// first x is written as 5 starts at 4, so a row of 10 cells needs a width of 14.
bool MapReader::ReadBlock() {
    Header header{};
    if (!ReadHeader(header) || !StartGridText()) return false;
    const auto [x, y, z, width, height, depth] = header;
    MapText::Block block{x, y, z};
    if (!ReadGrid(block) || !Cover(width, height, depth)) return false;
    // Rows may differ in length, so each is measured.
    for (const auto& row : block.rows) {
        if (!Cover(x + row.size(), y + block.rows.size(), z + 1)) return false;
    }
    map.blocks.push_back(std::move(block));
    followsGrid = true;
    // The grid was consumed behind the token stream's back; this fetches the first token after it.
    tokens.Next();
    return true;
}

bool MapReader::ReadHeader(Header& header) {
    constexpr size_t kOriginCoordinates = 3;
    tokens.NextPlain();
    for (size_t i = 0; i < header.size(); ++i) {
        if (!ReadCoordinate(header[i], i < kOriginCoordinates)) return false;
    }
    if (!Expect(tokens.At(TokenKind::kRightParen), "expected )")) return false;
    tokens.Next();
    return Expect(tokens.At(Symbol::kAssign), "expected =");
}

// A coordinate left out keeps the 0 it was initialised with. "(2,3)" gives 1, 2, 0, 0, 0, 0: the
// origin is stored from 0, and at the closing parenthesis the remaining calls read nothing.
bool MapReader::ReadCoordinate(uint32_t& coordinate, bool isOneBased) {
    if (tokens.At(TokenKind::kRightParen)) return true;
    if (!tokens.At(TokenKind::kComma)) {
        if (!Expect(tokens.At(TokenKind::kInteger), "expected coordinate")) return false;
        const double number = ParseIntegerText(tokens.Token().text).value;
        if (isOneBased && number < 1) return tokens.ParseError("minimum coordinate value is 1");
        // Clamped before the cast, since a double outside the target's range cannot be converted.
        // An extent of 70000 becomes 65535, which Cover refuses.
        coordinate = static_cast<uint32_t>(std::clamp<double>(number, 0, UINT16_MAX)) - (isOneBased ? 1 : 0);
        tokens.NextPlain();
    }
    if (tokens.At(TokenKind::kComma)) tokens.NextPlain();
    return true;
}

/// Leaves the lexer on the text's first character.
bool MapReader::StartGridText() {
    const bool scannedTexts = compile.lexer.ExchangeInvertedFlag(false);
    tokens.NextPlain();
    // Restored before the token is checked, so that a failure does not leave the lexer in the
    // changed mode.
    compile.lexer.ExchangeInvertedFlag(scannedTexts);
    return Expect(tokens.At(TokenKind::kText), "expected map text");
}

bool MapReader::ReadGrid(MapText::Block& block) {
    QXLexer& lexer = compile.lexer;
    // Line ends before the first row are skipped, so the grid may begin on a line of its own.
    // Further down, a blank line counts as an empty row.
    char c = lexer.ExpectTextEnd();
    while (c == '\n') c = lexer.ExpectTextEnd();

    for (std::string key; c != '\0'; c = lexer.ExpectTextEnd()) {
        // Taken before the row is read, because a key cut short is noticed only at the line end.
        const SourcePosition position = GridPosition();
        std::vector<uint32_t>& row = block.rows.emplace_back();
        while (c != '\n' && c != '\0') {
            if (keyLength == 0) return compile.report.ErrorAt(position, "no map symbols defined");
            for (key.clear(); key.size() < keyLength; c = lexer.ExpectTextEnd()) {
                if (c == '\n' || c == '\0') return compile.report.ErrorAt(position, "incomplete map data");
                key += c;
            }
            const auto symbol = symbolsByKey.find(key);
            if (symbol == symbolsByKey.end())
                return compile.report.ErrorAt(position, "undefined map symbol: \"%s\"\n", key.c_str());
            row.push_back(symbol->second);
        }
        // Leaves before the loop can read beyond the end of the text. A line end just before the
        // end adds no row.
        if (c == '\0') break;
    }
    return true;
}

bool MapReader::Cover(uint64_t x, uint64_t y, uint64_t z) {
    x = std::max<uint64_t>(x, map.size.x);
    y = std::max<uint64_t>(y, map.size.y);
    z = std::max<uint64_t>(z, map.size.z);
    if (!IsLoadableMapSize(x, y, z)) return tokens.ParseError("map is too large");
    map.size = {static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z)};
    return true;
}

}  // namespace

std::optional<MapText> ReadMapText(const Generation& compile, std::string_view path) {
    MapReader reader(compile, path);
    if (!reader.Read(Reading::kEverything)) return std::nullopt;
    // The map is a member, so without the move it would be copied.
    return std::move(reader.map);
}

std::vector<MapSymbol> ReadMapSymbols(const Generation& compile, std::string_view path) {
    MapReader reader(compile, path);
    // The result is ignored because the symbols read so far are still useful. A file that cannot
    // be opened gives none.
    std::ignore = reader.Read(Reading::kSymbolsOnly);
    return std::move(reader.map.symbols);
}

bool IsLoadableMapSize(uint64_t x, uint64_t y, uint64_t z) {
    // Limiting each side first keeps the product well within 64 bits. 1000 x 1000 x 2147 passes,
    // and 2148 levels do not.
    return std::max({x, y, z}) <= INT16_MAX && x * y * z <= INT32_MAX;
}

}  // namespace orvak::builder
