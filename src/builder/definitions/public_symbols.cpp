/*
 * Keeps the ids of public symbols stable through a text file. Read walks the file section by
 * section and reserves each listed id on its syntax node; Add then marks symbols as defined, and
 * Write warns of those that were not and saves the list if it has grown. The entries hold node
 * pointers, so the syntax tree has to outlive them.
 */
#include "builder/definitions/public_symbols.h"

#include <map>
#include <optional>
#include <ranges>
#include <string_view>

#include "builder/database/world_database.h"
#include "builder/definitions/type_families.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/files/files.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::builder {
namespace {

struct Section {
    ValueKind kind;
    const char* title;
};

// Reading and writing both follow this order. The title reaches the file inside a comment, which
// is skipped on reading, so reordering the rows would give the ids in existing files the wrong
// kind.
constexpr Section kSections[] = {
    {ValueKind::kObjType, "objs"},   {ValueKind::kMobType, "mobs"}, {ValueKind::kTurfType, "turfs"},
    {ValueKind::kAreaType, "areas"}, {ValueKind::kProc, "procs"},   {ValueKind::kDatumType, "user defined types"},
};

/// Reserving an id makes room for all below it, so a damaged file must not name just any.
constexpr uint32_t kMaxPublicId = 0xFFFFF;

/// Only the name of an operator proc can itself hold a slash, and it comes last.
SyntaxNode* FindNode(const Generation& compile, std::string_view path) {
    SyntaxNode* node = &compile.tree.root;
    while (node && ConsumePrefix(path, "/")) {
        // In /obj/proc/operator/ the last name is taken whole as "operator/"; cutting it at the
        // slash would leave an empty name to look up after it.
        const std::string_view name = path.starts_with("operator/") ? std::exchange(path, "") : ConsumeUntil(path, "/");
        node = compile.tree.FindChild(*node, compile.lexer.Intern(name));
    }
    return path.empty() ? node : nullptr;
}

}  // namespace

class PublicSymbols::FileReader {
public:
    // Holds a view of the text and a reference to the path, so both have to outlive the reader.
    // The first word is read here because ReadSection expects one to be waiting.
    FileReader(const Generation& compile, PublicSymbols& symbols, const std::string& path, std::string_view text)
        : compile(compile), symbols(symbols), path(path), rest(text) {
        Next();
    }

    bool ReadSection(ValueKind kind) {
        if (word != "{") return Complain("expected {");
        for (Next(); word.starts_with('/');) ReadEntry(kind);
        if (word != "}") return Complain("expected }");
        Next();
        return true;
    }

private:
    void ReadEntry(ValueKind kind) {
        const std::string name(word);
        SyntaxNode* node = FindNode(compile, name);
        if (!node) Complain(name + " undefinied\n");
        Next();
        const auto id = ParseU32(word);
        if (!id || id.value > kMaxPublicId) {
            Complain("expected id\n");
        } else if (node) {
            symbols.Reserve(compile, *node, kind, id.value);
        }
        // A word that is not a number stays put. In "/obj/a /obj/b 7" the first entry lacks its
        // id, and /obj/b is still read as the next entry. A number that is too large is consumed.
        if (id) Next();
    }

    void Next() {
        do {
            // Stops before the newline, so that the whitespace step below counts it and the line
            // number fits the word read next.
            if (rest.starts_with("//")) ConsumeUntil(rest, "\n");
            line += CountNewlines(ConsumeWhile(rest, IsAsciiSpace));
        } while (rest.starts_with("//"));
        word = ConsumeWhile(rest, [](char c) { return !IsAsciiSpace(c); });
    }

    bool Complain(const std::string& message) const {
        compile.report.PrintError("%s:%zu:error: %s\n", path.c_str(), line, message.c_str());
        compile.lexer.CountError();
        compile.report.SetErrorLevel(ErrorLevel::kErrors);
        return false;
    }

    const Generation& compile;
    PublicSymbols& symbols;
    const std::string& path;
    std::string_view rest;
    std::string_view word;
    size_t line = 1;
};

void PublicSymbols::Read(const Generation& compile, const std::string& path) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) return;
    compile.report.PrintText("reading %s\n", path.c_str());
    FileReader reader(compile, *this, path, *text);
    for (const Section& section : kSections) {
        if (!reader.ReadSection(section.kind)) return;
    }
}

void PublicSymbols::Reserve(const Generation& compile, SyntaxNode& node, ValueKind kind, uint32_t id) {
    // A symbol that has become another kind of thing since then starts afresh.
    if (node.IsResolved() || kind != (node.IsProcDefinition() ? ValueKind::kProc : FamilyOfType(compile, node))) return;

    WorldDatabase& database = compile.database;
    // Procs and mob types have tables of their own, while objs, turfs, areas and user defined
    // types share one. The same number can therefore stand under both procs and objs.
    const bool isReserved = kind == ValueKind::kProc      ? database.procs.ReserveAt(id)
                            : kind == ValueKind::kMobType ? database.mobTypes.ReserveAt(id)
                                                          : database.types.ReserveAt(id);
    if (!isReserved) return;
    node.cell = {id, kind};
    node.flags.Set(NodeFlag::kResolved);
    entryOfNode[&node] = entries.size();
    entries.push_back({&node, false});
}

void PublicSymbols::Add(const SyntaxNode& node) {
    // A symbol read from the file already has an entry and is merely marked as defined. For a new
    // one, the index stored is that of the entry pushed just below.
    const auto [entry, isNew] = entryOfNode.try_emplace(&node, entries.size());
    if (isNew) {
        entries.push_back({&node, true});
        ++newCount;
    }
    entries[entry->second].isDefined = true;
}

void PublicSymbols::Write(const Generation& compile, const std::string& path) const {
    for (const Entry& entry : std::views::reverse(entries)) {
        if (entry.isDefined) continue;
        compile.report.PrintText("warning: undefined public symbol %s\n",
                                 GetPathString(compile.lexer, *entry.node).c_str());
    }
    // With no new symbols the file is left alone, so a symbol that is no longer defined keeps its
    // line. A rewrite keeps such lines too, and with them their ids.
    if (newCount == 0) return;

    std::string text;
    for (const Section& section : kSections) {
        std::map<uint32_t, std::string> pathsById;
        for (const Entry& entry : entries) {
            if (entry.node->cell.kind == section.kind)
                pathsById[entry.node->cell.word] = GetPathString(compile.lexer, *entry.node);
        }
        // A section without symbols is written as well, since ReadSection wants the braces of each
        // kind in turn.
        StrAppendFormat(text, "//public %s\n{\n", section.title);
        for (const auto& [id, name] : pathsById) StrAppendFormat(text, "%s %u\n", name.c_str(), id);
        text += "}\n";
    }
    if (WriteWholeFile(path, text)) {
        compile.report.PrintText("saving %s (%u new symbols)\n", path.c_str(), newCount);
    } else {
        compile.report.PrintText("cannot write to %s\n", path.c_str());
    }
}

}  // namespace orvak::builder
