#pragma once

#include <string>

#include "lexer/lexer.h"

namespace orvak {

class ScriptParser;

/// The lexer of one load of a script file. It reports to its parser, and reads the script files that an `#include`
/// names as part of the script.
class ScriptLexer : public QXLexer {
public:
    explicit ScriptLexer(ScriptParser& owner) : owner(owner) {}

protected:
    void PrintDebug(const char* text) override;
    void PrintError(const char* text) override;
    void RaiseErrorLevel(int) override {}
    void IncludeOtherFile(const char* path) override;
    bool MayAccessFile(const std::string& path) override;

private:
    ScriptParser& owner;
};

}  // namespace orvak
