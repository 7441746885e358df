#pragma once

#include <string>
#include <string_view>

namespace orvak {

class QXLexer;

/// Finds the files that a source names, and pushes those that it includes on the lexer.
class IncludeResolver {
public:
    explicit IncludeResolver(QXLexer& lexer) : lexer(lexer) {}

    /// `rest` is what follows `#include`.
    void DoInclude(std::string_view rest);

    /// For `fexists`.
    bool FileExists(std::string_view name);

private:
    bool IncludeQuoted(const std::string& name);
    bool IncludeLibrary(const std::string& name);
    bool Include(const std::string& path);
    std::string Locate(const std::string& path);
    std::string LocateIncludable(const std::string& path);

    QXLexer& lexer;
    bool hasRunAway = false;  ///< Files have included each other without end, so no further one is read.
};

}  // namespace orvak
