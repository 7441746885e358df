/*
 * Turns the text form of a savefile into the bytes of its records by recursive descent over the
 * lexer's tokens. `token` is always the next one not yet used: a method starts on the first token
 * of its part and, when it succeeds, leaves the first one behind it. `ParseValues` sets the
 * writer, `ParseValue` tells the kinds of value apart, and `ParseWordValue` hands constructs such
 * as `list(` to their own methods, which come back to `ParseValue` for nested values. A failure
 * travels up as false, with notes gathered in `errorText`, until `Finish` logs it. Records written
 * before a failure are incomplete, so the caller must discard them.
 */
#include "server/storage/savefiles/text_parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "server/model/hosting/server_log.h"
#include "server/model/values/strings.h"
#include "server/storage/savefiles/savefile_operation.h"
#include "utils/addresses/query_params.h"
#include "utils/bytes/checksums.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/numbers/conversions.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

using enum TokenKind;

/// A longer file's CRC is not compared with the one given. Either way the file is kept under the CRC of what it
/// holds, so that the cache never names a file by a CRC that is not its own.
constexpr uint32_t kLongestCheckedFile = 16 << 20;
// Stands for a missing `crc32` parameter, for which no comparison is made.
constexpr uint32_t kNoCrc = UINT32_MAX;
/// The failure line shows this much of the token it stopped at, which may be a word or text as long as the input.
constexpr size_t kShownToken = 100;

/// Each line is Base64 by itself.
std::optional<std::string> DecodeLines(std::string_view body) {
    StringEditor decoded;
    while (!body.empty()) {
        const std::string_view line = body.substr(0, body.find('\n'));
        // The last line may lack its line end, hence the `min`. For `QUJD\nREVG` the first round
        // removes 5 characters and the second the remaining 4, which gives `ABCDEF`.
        body.remove_prefix(std::min(line.size() + 1, body.size()));
        // Empty lines are normal: an exported body has a line end right after its opening quote.
        if (!line.empty() && !decoded.DecodeBase64(line)) return std::nullopt;
    }
    return std::string(decoded.View());
}

/// `kNoId` for one that has to be dropped.
ResourceId ImportFile(const QueryParams& params, std::string_view body) {
    const uint32_t crc = params.GetULongParam("crc32", kNoCrc);
    // A file the cache already holds under this CRC is used as it is, and the body isn't decoded.
    if (const ResourceId known = world.resources->FindId(crc); world.resources->GetEntry(known)) return known;
    if (params.GetParam("encoding", "base64") != "base64") return kNoId;

    const uint32_t length = params.GetULongParam("length");
    const std::optional<std::string> contents = DecodeLines(body);
    // Only contents longer than stated are refused here.
    if (!contents || contents->size() > length) {
        InternalBugPrinter("base64_parser failed\n");
        return kNoId;
    }
    if (crc != kNoCrc && length <= kLongestCheckedFile && Crc32Update(kCrc32Start, *contents) != crc) {
        InternalBugPrinter("bad checksum in base64 parser\n");
        return kNoId;
    }
    const std::string_view name = params.GetParam("name");
    // Without `ext` the name decides the type, which matches the export: it writes `ext` only
    // where the two differ.
    const ResourceId stored = StoreResource(name, GetRscTypeByExt(params.GetParam("ext", name)), AsBytes(*contents));
    if (stored == kNoId && length > kLongestCheckedFile) {
        InternalBugPrinter("CacheAppendData() failed in base64 parser (%lu/%lu read)\n",
                           static_cast<unsigned long>(contents->size()), static_cast<unsigned long>(length));
    } else if (stored == kNoId) {
        InternalBugPrinter("CacheAppendData() failed in base64 parser (%u read)\n", length);
    }
    return stored;
}

}  // namespace

SavefileTextParser::SavefileTextParser(std::string_view text) : source(text) {
    // The byte order mark has to go before the lexer gets the text. `IsAtAssignment` uses
    // `GetPos()` as an index into `source`, so both must start at the same character.
    ConsumePrefix(source, "\xEF\xBB\xBF");
    LimitPrintedMessages(kMostPrintedWorldTextMessages);
    ExchangeFlag(true);
    SetExpandsMacros(false);
    SetFullNumbers();
    PushTextAt(source, 1, kNoFile);
    // Loads the first token, which the other methods expect to find in place.
    Next();
}

void SavefileTextParser::SkipStatementEnds() {
    while (token.Is(kStatementEnd)) NextInLine();
}

std::string_view SavefileTextParser::Word() const {
    // Empty for other tokens, so that callers can compare without checking the kind first.
    return token.Is(kWord) ? GetSymbolName(token.symbol) : "";
}

bool SavefileTextParser::IsAtAssignment() const {
    // Looks at the two characters that end at the lexer's position, so it is right only while
    // `token` is the last thing read.
    return token.Is(Symbol::kAssign) && !source.substr(0, GetPos()).ends_with("\\=");
}

bool SavefileTextParser::IsAtName() const {
    // Operators are words to the lexer as well. An unescaped equals sign therefore has to be
    // excluded, while an escaped one is part of the name.
    return token.Is(kDot) || token.IsNumber() || (token.Is(kWord) && !IsAtAssignment());
}

std::string SavefileTextParser::ParseName() {
    std::string name;
    // `NextExprToken` reports a blank as a token, which is what ends the name. In `a.b = 5` the
    // loop gathers `a.b` and stops at the blank; the `Next` below then moves on to the equals
    // sign. The result is empty when no name stands here.
    for (; IsAtName(); NextExprToken(token)) name += GetTokStr(token);
    if (token.Is(kBlank)) Next();
    return name;
}

bool SavefileTextParser::Expected(std::string_view what) {
    // Notes add up, since callers further out may append their own while the failure travels up.
    errorText += StrCat("expecting ", what);
    return false;
}

bool SavefileTextParser::Finish(bool isParsed) {
    ReportUnprintedMessages();
    // A parse that succeeded can still fail here: the importer also stops with true at a closing
    // brace too many, and then the token isn't the end. A lexer error counts even if the tokens
    // made sense.
    if (isParsed && token.Is(kEnd) && !hasLexerError) return true;
    ServerLogPrintf("ORVAK Error: failed to parse savefile text at line %u (reading '%s'): %s\n", GetLine(),
                    GetTokStr(token).substr(0, kShownToken).c_str(), errorText.c_str());
    InternalBugPrinter("tok.type = %d\n", static_cast<int>(token.kind));
    return false;
}

bool SavefileTextParser::Accept(TokenKind kind) {
    if (kind == kRightParen) SkipStatementEnds();
    if (!token.Is(kind)) return false;
    // After a closing parenthesis a line end must stay visible, because it ends the entry. After
    // other tokens it is skipped, so `list(1,` may go on in the next line.
    kind == kRightParen ? Next() : NextInLine();
    return true;
}

bool SavefileTextParser::Expect(TokenKind kind) {
    return Accept(kind) || Expected(TokenKindText(kind));
}

bool SavefileTextParser::ExpectAssignment() {
    if (!IsAtAssignment()) return Expected("=");
    // `Next` doesn't skip line ends, so the value has to begin on the line of its equals sign.
    Next();
    return true;
}

bool SavefileTextParser::IsAtListEnd() {
    SkipStatementEnds();
    // The end of the text counts too, so that loops over items stop there. The missing parenthesis
    // is then noticed by `Expect` in `ParseWordValue`.
    return token.Is(kRightParen) || token.Is(kEnd);
}

bool SavefileTextParser::ParseValues(RecordWriter& writer) {
    out = &writer;
    do {
        if (!ParseValue()) return false;
    } while (Accept(kComma));
    return true;
}

bool SavefileTextParser::ParseValue() {
    const Nesting nesting(depth);
    // The null that stands for a record which was too deep to export lies one level further down.
    if (depth > kMaxRecordDepth + 1) return false;
    if (const std::optional<std::string> text = ParseText()) {
        out->WriteTextRecord(RecordCode::kText, *text);
    } else if (EqualsNoCase(Word(), "nan") || Word() == "null") {
        // Comes before `ParseNumber`, which would accept `nan` as a number. As a value `nan` thus
        // becomes null, and only a matrix, which calls `ParseNumber` directly, can hold a NaN.
        out->WriteNull();
        Next();
    } else if (const std::optional<float> number = ParseNumber()) {
        out->WriteNumberRecord(*number);
    } else {
        return token.Is(kWord) && ParseWordValue();
    }
    return true;
}

/// A word that means nothing is left for the caller to fail on.
bool SavefileTextParser::ParseWordValue() {
    struct Construct {
        std::string_view word;
        bool (SavefileTextParser::*parse)();
    };
    static constexpr Construct kConstructs[] = {
        {"list", &SavefileTextParser::ParseList},
        {"association", &SavefileTextParser::ParseAssociation},
        {"matrix", &SavefileTextParser::ParseMatrix},
        {"appearance", &SavefileTextParser::ParseOldAppearance},
        {"mutable_appearance", &SavefileTextParser::ParseAppearance},
        {"object", &SavefileTextParser::ParseReference},
        {"filedata", &SavefileTextParser::ParseFile},
    };
    if (token.Is(Symbol::kDivide)) {
        out->WriteTextRecord(RecordCode::kTypePath, ParseName());
        return true;
    }
    const auto construct = std::ranges::find(kConstructs, Word(), &Construct::word);
    // Neither writes a record nor moves on. In `list(foo)` the word is still the current token
    // when `ParseList` returns, so the `Expect` for the closing parenthesis fails on it.
    if (construct == std::end(kConstructs)) return true;
    Next();
    return Expect(kLeftParen) && (this->*construct->parse)() && Expect(kRightParen);
}

std::optional<float> SavefileTextParser::ParseNumber() {
    // Handles the sign of `-inf` only: the lexer's next character has to be an `i`.
    const bool isNegated = token.Is(Symbol::kMinus) && (Current() == 'i' || Current() == 'I');
    if (isNegated) Next();

    NumberLiteral number{.isValid = false};
    if (token.IsNumber()) {
        number = token.Is(kFloat) ? ParseNumberText(token.text) : ParseIntegerText(token.text);
    } else if (EqualsNoCase(Word(), "inf") || EqualsNoCase(Word(), "infinity")) {
        number = {std::numeric_limits<double>::infinity()};
    } else if (EqualsNoCase(Word(), "nan")) {
        number = {std::numeric_limits<double>::quiet_NaN()};
    }
    if (!number.isValid) return std::nullopt;
    Next();
    return static_cast<float>(isNegated ? -number.value : number.value);
}

std::optional<std::string> SavefileTextParser::ParseText() {
    if (!token.Is(kText) && !token.Is(kRawText)) return std::nullopt;
    // Has to happen before `Next`, which overwrites `token`. Raw text skips the filter that
    // ordinary text goes through.
    const OwnedValue text(
        MakeStringValue(token.Is(kText) ? InternStringFiltered(token.text) : InternString(token.text)));
    Next();
    return std::string(StringText(text->datum));
}

bool SavefileTextParser::ParseList() {
    ListRunWriter runs(*out);
    while (!IsAtListEnd()) {
        if (!ParseValue()) return false;
        const bool isAssociated = IsAtAssignment();
        // The run writer must learn whether a value follows after the key's record is complete and
        // before the value's begins. In `list(1, "a" = 2)` it gets false for `1` and true for
        // `"a"`.
        runs.EndKey(isAssociated);
        if (isAssociated && !(ExpectAssignment() && ParseValue())) return false;
        // After a comma the loop asks for the end again, so a trailing comma is allowed.
        if (!Accept(kComma)) break;
    }
    runs.EndList();
    return true;
}

bool SavefileTextParser::ParseAssociation() {
    out->WriteCode(RecordCode::kAssociation);
    const size_t countPosition = out->Size();
    // The count comes before the pairs but is known only after them, so a zero holds its place. In
    // `association(1, 2, 3, 4,)` it is patched to 1 and then to 2; the third round finds the end
    // and leaves it at 2.
    out->WriteU32(0);
    for (uint32_t count = 1; !IsAtListEnd(); ++count) {
        if (!ParseValue() || !Expect(kComma) || !ParseValue()) return false;
        out->PatchU32(countPosition, count);
        if (!Accept(kComma)) break;
    }
    return true;
}

bool SavefileTextParser::ParseMatrix() {
    std::array<float, 6> numbers;
    for (float& number : numbers) {
        // Each number but the first needs a comma before it. Nothing is written until all six are
        // read.
        if (&number != &numbers.front() && !Expect(kComma)) return false;
        const std::optional<float> parsed = ParseNumber();
        if (!parsed) return Expected("num");
        number = *parsed;
    }
    out->WriteMatrixRecord(Matrix2D::FromFloats(numbers));
    return true;
}

bool SavefileTextParser::ParseOldAppearance() {
    out->WriteCode(RecordCode::kOldAppearance);
    const size_t maskPosition = out->Size();
    uint8_t mask = 0;
    out->WriteU8(mask);
    for (int bit = 0; bit < kOldAppearanceFieldCount && !IsAtListEnd(); ++bit) {
        // A comma where a value could stand means an absent field, whose bit stays 0. For
        // `appearance(1,,2)` bit 0 is set, bit 1 is skipped and bit 2 is set, so the mask is 5, as
        // the export had it.
        if (Accept(kComma)) continue;
        if (!ParseValue()) return false;
        mask |= static_cast<uint8_t>(1 << bit);
        if (!Accept(kComma)) break;
    }
    out->PatchU8(maskPosition, mask);
    return true;
}

bool SavefileTextParser::ParseAppearance() {
    // Checked before anything is written, as the record can't be expressed in a file of an older
    // version.
    if (!out->RequireNewForms()) {
        errorText += "savefile version cannot support mutable_appearance";
        return false;
    }
    const auto parseAssigned = [this] {
        Next();
        // The comma may be missing only after the last var; here too a trailing one is allowed.
        return ExpectAssignment() && ParseValue() && (IsAtListEnd() || Expect(kComma));
    };
    out->WriteCode(RecordCode::kAppearance);
    // The type's place in the record comes before the count, so `appearance` is taken as the type
    // only when it stands first. Otherwise a null fills that place.
    if (Word() != "appearance") {
        out->WriteNull();
    } else if (!parseAssigned()) {
        return false;
    }
    const size_t countPosition = out->Size();
    out->WriteU32(0);
    for (uint32_t count = 1; !IsAtListEnd(); ++count) {
        if (!token.Is(kWord)) return Expected("var");
        // Has to be stored before `parseAssigned`, whose first step replaces the token.
        out->WriteStoredText(Word());
        if (!parseAssigned()) return false;
        out->PatchU32(countPosition, count);
    }
    return true;
}

bool SavefileTextParser::ParseReference() {
    std::optional<std::string> path = ParseText();
    if (!path) path = ParseName();
    std::optional<uint32_t> position;
    if (Accept(kComma)) {
        if (!token.Is(kInteger)) return false;
        // Going through 64 bits keeps the low 32: a value of -1 becomes 4294967295, the same bits
        // that the export prints as a signed number.
        position = static_cast<uint32_t>(TruncateToInt64(ParseIntegerText(token.text).value));
        Next();
    }
    out->WriteReferenceRecord(*path, position);
    return true;
}

bool SavefileTextParser::ParseFile() {
    QueryParams params;
    // Malformed parameters stop the import, whereas a file that `ImportFile` drops doesn't.
    if ((!token.Is(kText) && !token.Is(kRawText)) || params.ParseParamStr(token.text) == 0) return false;
    Next();
    if (!Accept(kComma) || !token.Is(kText)) return false;
    // A file that is dropped leaves no record in an entry. Inside a list or an appearance it leaves a null, which
    // keeps the count of what follows.
    const ResourceId file = ImportFile(params, token.text);
    // `ParseValue` has raised `depth` to 1 for an entry's own value and to 2 for one directly
    // inside a list, so only the latter gets a record for `kNoId`.
    if (file != kNoId || depth > 1) out->WriteFileRecord(file);
    NextInLine();
    return true;
}

}  // namespace orvak::server
