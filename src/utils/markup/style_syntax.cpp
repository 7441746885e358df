/*
 * Reads the grammar of a sheet over one shared scanner, looking a single token ahead. ParseRules
 * alternates ParseSelectors and ParseDeclarations until no selector follows, and ParseDeclarations
 * hands each value to ReadStyleValue. A declaration that does not begin with a name is merely
 * skipped, while a missing colon or brace throws through all the levels.
 */
#include "utils/markup/style_syntax.h"

#include <utility>

#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

using Kind = StyleScanner::Kind;

bool AtSelector(const StyleScanner& scanner) {
    return scanner.Is(Kind::kName) || scanner.Is(Kind::kHash) || scanner.Is('.') || scanner.Is(':');
}

bool AtBlockEnd(const StyleScanner& scanner) {
    return scanner.Is('}') || scanner.Is(Kind::kEnd);
}

std::string ExpectName(StyleScanner& scanner, std::string_view complaint) {
    if (!scanner.Is(Kind::kName)) scanner.Fail(complaint);
    return *scanner.TakeName();
}

// The pieces are taken in one fixed order, and a piece out of turn begins the next part: ".a.b"
// gives two parts, an ancestor and its descendant. Ids and classes go to capitals to compare equal
// with those of an HtmlTag; the pseudo-class stays as written.
SelectorPart ParseSelectorPart(StyleScanner& scanner) {
    SelectorPart part;
    if (const auto element = scanner.TakeName()) part.element = LookupHtmlKeyword(*element);
    if (scanner.Is(Kind::kHash)) {
        part.id = AsciiUppered(scanner.Text().substr(1));
        scanner.NextToken();
    }
    if (scanner.Skip('.')) part.className = AsciiUppered(ExpectName(scanner, "expected class name"));
    if (scanner.Skip(':')) part.pseudoClass = ExpectName(scanner, "expected pseudo-class name");
    return part;
}

void SkipDeclaration(StyleScanner& scanner) {
    // NextToken does not move past an unexpected character, so without SkipError this loop would
    // never end.
    while (!AtBlockEnd(scanner) && !scanner.Skip(';'))
        scanner.Is(Kind::kError) ? scanner.SkipError() : scanner.NextToken();
}

/// Passes over what is left of a value, and returns whether "!important" ends it.
bool ParseDeclarationEnd(StyleScanner& scanner) {
    // An error token is left standing; the next round of ParseDeclarations finds no name there and
    // skips that stretch.
    while (!AtBlockEnd(scanner) && !scanner.Is(';') && !scanner.Is('!') && !scanner.Is(Kind::kError))
        scanner.NextToken();
    const bool isImportant = scanner.Skip('!');
    if (isImportant && !scanner.SkipName("important")) scanner.Fail("expected 'important'");
    scanner.Skip(';');
    return isImportant;
}

}  // namespace

std::vector<Selector> ParseSelectors(StyleScanner& scanner) {
    std::vector<Selector> selectors;
    do {
        Selector selector;
        while (AtSelector(scanner)) selector.push_back(ParseSelectorPart(scanner));
        // An empty selector would match every element, so it is dropped: "a,,b" gives two
        // selectors.
        if (!selector.empty()) selectors.push_back(std::move(selector));
    } while (scanner.Skip(','));
    return selectors;
}

std::vector<StyleDeclaration> ParseDeclarations(StyleSource& source) {
    StyleScanner& scanner = source.scanner;
    std::vector<StyleDeclaration> declarations;
    while (!AtBlockEnd(scanner)) {
        const std::optional<std::string> property = scanner.TakeName();
        if (!property) {
            SkipDeclaration(scanner);
            continue;
        }
        if (!scanner.Skip(':')) scanner.Fail("expected ':' after " + *property);
        std::vector<StyleDeclaration> parts = ReadStyleValue(*property, source);
        const bool isImportant = ParseDeclarationEnd(scanner);
        for (StyleDeclaration& part : parts) declarations.emplace_back(std::move(part)).isImportant = isImportant;
    }
    return declarations;
}

void ParseRules(StyleSource& source, std::vector<StyleBlock>& blocks) {
    StyleScanner& scanner = source.scanner;
    while (AtSelector(scanner)) {
        std::vector<Selector> selectors = ParseSelectors(scanner);
        if (!scanner.Skip('{')) scanner.Fail("missing rule block or invalid selector");
        // Added before the "}" is checked, so a last block without one is kept although the
        // reading fails.
        blocks.push_back({std::move(selectors), ParseDeclarations(source)});
        if (!scanner.Skip('}')) scanner.Fail("unterminated rule block or invalid property definition");
    }
}

}  // namespace orvak
