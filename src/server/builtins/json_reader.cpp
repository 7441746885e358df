/*
 * Parses JSON into script values by recursive descent over `rest`, the text not yet read.
 * ReadValue chooses between container, string and literal, and containers call it again one level
 * deeper for their items. A fault at any level is thrown as a JsonFault and caught in
 * JsonDecodeText, which derives the position from the length of `rest`; so `rest` has to stay at
 * the faulty spot. Strings are also decoded ahead into a queue, whose entries are matched to
 * `rest` by address.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "server/builtins/json.h"
#include "server/builtins/receivers.h"
#include "server/model/tables/lists.h"
#include "server/model/values/string_lookahead.h"
#include "server/procs/runtime_errors.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr const char* kUnexpectedCharacter = "Unexpected character";
// Sixteen hex digits fill 64 bits, and one more could overflow.
constexpr size_t kMostHexDigits = 16;
// The sign bit is clear, so JsonNumberText gives `NaN` for it; negated by ReadNumber, it gives
// `-NaN`.
constexpr auto kNotANumber = std::bit_cast<float>(0x7FFFFFFF);

struct JsonFault {
    const char* message;
};

/// What tells an array from an object.
struct ContainerSyntax {
    char closer;
    const char* afterComma;
    const char* afterItem;
    const char* atEnd;
};

// ReadItem tells these two apart by address, so they must be passed by reference and not copied.
constexpr ContainerSyntax kArray{']', "Expected value", "Expected comma or ]", "Unterminated array"};
constexpr ContainerSyntax kObject{'}', "Expected key", "Expected comma or }", "Unterminated object literal"};

std::string_view ConsumeWord(std::string_view& text) {
    return ConsumeWhile(text, [](char c) { return IsAsciiAlnum(c) || c == '_'; });
}

/// Any beginning of a keyword stands for it.
bool Abbreviates(std::string_view word, std::string_view keyword) {
    // `t` stands for true and `nu` for null. An empty word would match every keyword, so callers
    // first make sure that a letter comes next.
    return keyword.starts_with(word);
}

class JsonReader {
public:
    JsonReader(std::string_view text, Flags<JsonReadFlag> flags)
        : rest(text),
          isStrict(flags.Has(JsonReadFlag::kStrict)),
          allowsComments(flags.Has(JsonReadFlag::kAllowComments)) {}

    std::string_view Rest() const { return rest; }

    /// With the white space around it.
    OwnedValue ReadValue(int depth) {
        SkipSpace();
        OwnedValue value = IsAtContainer() ? ReadContainer(depth) : IsAtString() ? ReadString() : ReadLiteral();
        SkipSpace();
        return value;
    }

private:
    char Next() const { return CharAt(rest, 0); }
    bool Take(char c) { return ConsumePrefix(rest, {&c, 1}); }
    bool IsAtContainer() const { return Next() == '[' || Next() == '{'; }
    bool IsAtString() const { return Next() == '"' || (Next() == '\'' && !isStrict); }

    void SkipSpace() {
        do {
            // Without the cast, bytes from 0x80 up could be negative and pass for white space.
            ConsumeWhile(rest, [](char c) { return static_cast<uint8_t>(c) <= ' '; });
        } while (SkipComment());
    }

    bool SkipComment() {
        if (Next() != '/') return false;
        if (!allowsComments) throw JsonFault{kUnexpectedCharacter};
        if (ConsumePrefix(rest, "//")) {
            ConsumeUntil(rest, "\n");
            return true;
        }
        // A slash that opens no comment stays in `rest`, where no value can start with it.
        if (!ConsumePrefix(rest, "/*")) return false;
        // If the end is missing, this drops all that is left, so the error is reported at the end
        // of the text.
        rest.remove_prefix(std::min(rest.find("*/"), rest.size()));
        if (!ConsumePrefix(rest, "*/")) throw JsonFault{"Unterminated comment"};
        return true;
    }

    OwnedValue ReadString() {
        // The oldest entry counts only if it starts right here. In
        // `["a",{"__number__":"NaN"},"b"]`, reading `a` queues `__number__`, but ReadNumberObject
        // passes it without taking it. At `b` the addresses differ, so the queue is cleared and
        // `b` is decoded directly.
        if (!ahead.IsEmpty() && ahead.Oldest().extra.start == rest.data()) {
            rest = ahead.Oldest().extra.after;
            OwnedValue text = ahead.PopInterned();
            LookAhead();
            return text;
        }
        ahead.Clear();
        decoded.Clear();
        rest = scanned = decoded.AddJsonDecodedUtf8(rest.substr(1), Next());
        // This fills the queue's own buffers, so `decoded` still holds the text for the next line.
        LookAhead();
        return TextResult(decoded.View());
    }

    /// Decodes the strings that follow the last one read or queued, as long as only white space and brackets, commas
    /// and colons lie between them. Reading them ahead has no effect but the fetches: a string is taken from the queue
    /// only where the reader itself comes to it.
    void LookAhead() {
        while (!ahead.IsFull()) {
            ConsumeWhile(scanned, IsBetweenStrings);
            // A number, a word, a comment or a single quote ends the run. The reader decodes the
            // next string itself when it gets there.
            if (CharAt(scanned, 0) != '"') return;
            const char* start = scanned.data();
            StringEditor& text = ahead.NextBuffer();
            text.Clear();
            scanned = text.AddJsonDecodedUtf8(scanned.substr(1), '"');
            ahead.Push(text.View(), {start, scanned});
        }
    }

    static bool IsBetweenStrings(char c) {
        return static_cast<uint8_t>(c) <= ' ' || c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}';
    }

    OwnedValue ReadLiteral() {
        if (Next() == '-' || IsAsciiDigit(Next())) {
            if (const std::optional<float> number = ReadNumber()) return NumberResult(*number);
            throw JsonFault{"Bad number"};
        }
        if (!IsAsciiAlpha(Next()))
            throw JsonFault{rest.empty() || Next() == '\'' ? kUnexpectedCharacter : "Expected value"};
        // Numbers are tried before keywords because NaN and Infinity start with a letter. Strict
        // reading finds no number here, so both words end as unknown values.
        if (const std::optional<float> number = ReadNumber()) return NumberResult(*number);

        std::string_view after = rest;
        // Taken from a copy, so that an unknown word is still at the front of `rest` when the
        // error quotes it.
        const std::string_view word = ConsumeWord(after);
        const bool isNull = Abbreviates(word, "null") || Abbreviates(word, "undefined");
        if (!isNull && !Abbreviates(word, "true") && !Abbreviates(word, "false")) throw JsonFault{"Unknown value"};
        rest = after;
        return isNull ? OwnedValue() : NumberResult(Abbreviates(word, "true"));
    }

    /// Reads nothing when it fails.
    std::optional<float> ReadNumber() {
        std::string_view text = rest;
        const bool isNegative = ConsumePrefix(text, "-");
        // A plus sign gets here only from the text of a number object, as ReadLiteral calls this
        // at a minus, a digit or a letter.
        if (!isNegative) ConsumePrefix(text, "+");
        const std::optional<float> magnitude = ReadMagnitude(text);
        if (!magnitude) return std::nullopt;
        rest = text;
        return isNegative ? -*magnitude : *magnitude;
    }

    std::optional<float> ReadMagnitude(std::string_view& text) const {
        if (IsAsciiAlpha(CharAt(text, 0)) && !isStrict) {
            const std::string_view word = ConsumeWord(text);
            if (Abbreviates(word, "NaN")) return kNotANumber;
            if (Abbreviates(word, "Infinity")) return std::numeric_limits<float>::infinity();
            return std::nullopt;
        }
        if (ConsumePrefix(text, "0x")) {
            const std::string_view digits = ConsumeWhile(text, IsHexDigit);
            if (digits.empty() || digits.size() > kMostHexDigits) return std::nullopt;
            return static_cast<float>(ParseU64(digits, 16).value);
        }
        // `0` and `0.5` pass, while `012` and `.5` are refused.
        if (!IsAsciiDigit(CharAt(text, 0)) || (text[0] == '0' && IsAsciiDigit(CharAt(text, 1)))) return std::nullopt;
        const ParsedNumber<double> number = ParseDouble(text);
        text.remove_prefix(number.length);
        return static_cast<float>(number.value);
    }

    /// What follows the opening brace of {"__number__":"NaN"}.
    std::optional<float> ReadNumberObject() {
        SkipSpace();
        const char keyQuote = IsAtString() ? Next() : '\0';
        if (keyQuote) Take(keyQuote);
        if (!ConsumePrefix(rest, kJsonNumberKey) || (keyQuote && !Take(keyQuote))) return std::nullopt;
        SkipSpace();
        if (!Take(':')) return std::nullopt;
        SkipSpace();

        // The pretty writer puts one blank before the number's text, which reads back as the number.
        const char quote = Next();
        const bool isOpened = IsAtString() && Take(quote);
        if (isOpened) ConsumePrefix(rest, " ");
        const std::optional<float> number = isOpened ? ReadNumber() : std::nullopt;
        if (!number || !Take(quote)) return std::nullopt;
        SkipSpace();
        // Anything else makes it an ordinary object: a second member, a value without quotes as in
        // `{"__number__":5}`, or, in strict reading, the word NaN.
        return Take('}') ? number : std::nullopt;
    }

    OwnedValue ReadContainer(int depth) {
        const ContainerSyntax& syntax = Next() == '[' ? kArray : kObject;
        const std::string_view inside = rest = rest.substr(1);
        if (const std::optional<float> number = ReadNumberObject()) return NumberResult(*number);
        // The attempt may have gone past the key, so reading starts again just behind the bracket.
        rest = inside;
        SkipSpace();

        OwnedValue list = NewList();
        while (!rest.empty() && Next() != syntax.closer) {
            // Tested only when an item follows: at depth 20 `[]` is read, but `[1]` is refused.
            if (depth >= kMaxJsonDepth) throw JsonFault{"Maximum recursion reached"};
            if (list->IsNull() || !ReadItem(*GetList(list.Get()), syntax, depth + 1)) throw JsonFault{"Out of memory!"};
            if (rest.empty() || Next() == syntax.closer) break;
            if (!Take(',')) throw JsonFault{syntax.afterItem};
            SkipSpace();
            // `[1,]` fails here with "Expected value". `[1,` has nothing left, so it leaves the
            // loop and fails below as unterminated.
            if (Next() == syntax.closer) throw JsonFault{syntax.afterComma};
        }
        if (!Take(syntax.closer)) throw JsonFault{syntax.atEnd};
        return list;
    }

    bool ReadItem(ListRecord& list, const ContainerSyntax& syntax, int depth) {
        if (&syntax == &kArray) return AppendListItem(list, ReadValue(depth).Get());
        const OwnedValue key = ReadKey(depth);
        SkipSpace();
        if (!Take(':')) throw JsonFault{"Expected :"};
        return SetListAssociation(list, key.Get(), ReadValue(depth).Get());
    }

    OwnedValue ReadKey(int depth) {
        if (IsAtString()) return ReadString();
        if (isStrict) throw JsonFault{kUnexpectedCharacter};
        if (!IsAtContainer()) return TextResult(ConsumeWord(rest));
        OwnedValue key = ReadContainer(depth);
        // A container can be a key too. A number object turns into its text, so
        // `{{"__number__":"NaN"}:1}` has the key `NaN`.
        return key->IsNumber() ? TextResult(JsonNumberText(key->AsNumber())) : key;
    }

    /// Where a string that was read ahead starts, and what follows it.
    struct StringPlace {
        const char* start = nullptr;
        std::string_view after;
    };

    std::string_view rest;
    bool isStrict;
    bool allowsComments;
    StringEditor decoded;
    StringLookahead<StringPlace, StringEditor> ahead;
    std::string_view scanned;  ///< What follows the last string read or queued.
};

}  // namespace

OwnedValue JsonDecodeText(std::string_view text, Flags<JsonReadFlag> flags) {
    JsonReader reader(text, flags);
    const char* problem = nullptr;
    try {
        OwnedValue value = reader.ReadValue(0);
        return reader.Rest().empty() ? value : OwnedValue();
    } catch (const JsonFault& fault) {
        // The message is a string literal, so the pointer outlives the fault.
        problem = fault.message;
    }
    // The copy adds the terminator that `%s` needs and a view lacks.
    const std::string excerpt(reader.Rest().substr(0, 30));
    // The position counts bytes from 1: `[1,]` fails with one of its four bytes left, which is 4 -
    // 1 + 1 = 4.
    RuntimeErrorF("json_decode error: %s at %s (character %zu)", problem, excerpt.c_str(),
                  text.size() - reader.Rest().size() + 1);
    return {};
}

}  // namespace orvak::server
