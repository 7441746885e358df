#include "lexer/include_resolver.h"

#include "lexer/lexer.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

constexpr std::string_view kProjectExtension = ".qxe";
constexpr std::string_view kOtherExtensions = ".qxm|.qxp|.rsc|.qxs|.qxf";

/// In the order of preference for the file that stands for a folder.
constexpr std::string_view kKnownExtensions = ".qxe|.qx|.qxm|.qxp|.rsc|.qxs|.qxf";

}  // namespace

void IncludeResolver::DoInclude(std::string_view rest) {
    rest = TrimLeadingSpace(rest);
    const bool isQuoted = ConsumePrefix(rest, "\"");
    if (!isQuoted && !ConsumePrefix(rest, "<")) return lexer.Error("unexpected character in include directive");

    const std::string name = ConvertSlashes(ConsumeUntil(rest, "\">"));
    if (isQuoted && !IncludeQuoted(name)) lexer.Error("unable to open \"%s\".\n", name.c_str());
    if (!isQuoted && !IncludeLibrary(name)) lexer.Error("unable to open <%s>.\n", name.c_str());
}

bool IncludeResolver::FileExists(std::string_view name) {
    return !name.empty() && !Locate(lexer.ResolveFileName(name)).empty();
}

bool IncludeResolver::IncludeQuoted(const std::string& name) {
    if (name.empty()) return false;
    const std::string path = LocateIncludable(lexer.ResolveFileName(name));
    return path.empty() ? IncludeLibrary(name) : Include(path);
}

bool IncludeResolver::IncludeLibrary(const std::string& name) {
    if (name.empty()) return false;
    std::string path = LocateIncludable(IsAbsolutePath(name) ? name : GetLibFile(name));
    if (path.empty() && !IsAbsolutePath(name)) path = LocateIncludable(GetConfigFile(name));
    return !path.empty() && Include(path);
}

/// The path as it is spelled on disk; empty when there is no such file or the lexer may not know of it.
std::string IncludeResolver::Locate(const std::string& path) {
    if (path.empty() || !lexer.MayAccessFile(path) || !IsFile(path)) return "";
    std::string spelled = ResolvePath(path);
    return spelled == path || lexer.MayAccessFile(spelled) ? spelled : "";
}

/// As `Locate`, but a folder stands for the file in it that is named after it.
std::string IncludeResolver::LocateIncludable(const std::string& path) {
    const std::string found = Locate(path);
    if (found.empty() || !IsFolder(found)) return found;
    const std::string stem = AddPath(found, GetFileName(WithoutTrailingSep(found)));
    for (const std::string_view extension : SplitText(kKnownExtensions, '|')) {
        if (std::string file = Locate(StrCat(stem, extension)); !file.empty()) return file;
    }
    return "";
}

bool IncludeResolver::Include(const std::string& path) {
    if (!hasRunAway && lexer.inputCount >= QXLexer::kMaxInputs) {
        hasRunAway = true;
        lexer.Error("infinitely recursive include suspected");
    }
    if (hasRunAway) return true;
    if (ExtCmp(path, kOtherExtensions)) {
        lexer.IncludeOtherFile(GetRealPath(path).c_str());
        return true;
    }
    // Another project is read under the default warning levels, and the pragma waiting behind it restores ours.
    if (WarningPragmas* warnings = lexer.GetWarningPragmas(); warnings && ExtCmp(path, kProjectExtension)) {
        warnings->PushWarningState();
        warnings->ClearWarningState();
        lexer.PushMacroText("#pragma pop\n");
    }
    return lexer.IncludeFile(path);
}

}  // namespace orvak
