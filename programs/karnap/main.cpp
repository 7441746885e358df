#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "command_line.h"
#include "console_builder.h"

namespace karnap {
namespace {

enum ExitCode { kSuccess = 0, kErrors = 1, kBadUsage = 2 };

/// The compiler looks for resources, and keeps its own files, in the working folder.
bool EnterFolderOf(const std::filesystem::path& project) {
    std::error_code failure;
    if (project.has_parent_path()) std::filesystem::current_path(project.parent_path(), failure);
    return !failure;
}

/// A failure that the compiler tells in a plain line (a project that does not exist, a bad definition on the command
/// line, a map that does not load) counts as an error too.
void PrintCounts(ConsoleBuilder& builder, const std::filesystem::path& project, bool compiled) {
    int32_t errors = 0;
    int32_t warnings = 0;
    builder.GetErrorCounts(&errors, &warnings);
    if (!compiled && errors == 0) errors = 1;
    std::printf("%s.qxb - %d error%s, %d warning%s\n", project.stem().c_str(), errors, errors == 1 ? "" : "s", warnings,
                warnings == 1 ? "" : "s");
}

bool HasErrors(ConsoleBuilder& builder) {
    int32_t errors = 0;
    int32_t warnings = 0;
    builder.GetErrorCounts(&errors, &warnings);
    return errors > 0;
}

bool Compile(ConsoleBuilder& builder, const std::filesystem::path& project) {
    if (!EnterFolderOf(project)) {
        std::printf("%s does not exist.\n", project.c_str());
        return false;
    }
    // Saving starts from a clean error level, so it would write a broken world over a good one.
    const std::string name = project.filename();
    const bool compiled = builder.LoadDB(name.c_str()) && !HasErrors(builder) && builder.SaveDB(name.c_str());
    PrintCounts(builder, project, compiled);
    return compiled;
}

/// A code file given in place of its project would compile into a world without the rest of the project, over the
/// project's own world. What to say of that, and whether to go on.
struct ProjectCheck {
    std::string complaint;
    bool refuses = false;
};

ProjectCheck CheckIsProject(const std::filesystem::path& given) {
    if (given.extension() == ".qxe") return {};
    std::error_code failure;
    std::filesystem::path project = given;
    std::filesystem::path world = given;
    project.replace_extension(".qxe");
    world.replace_extension(".qxb");
    if (std::filesystem::is_regular_file(project, failure)) {
        return {given.string() + " is a file of the project " + project.string() +
                    ": compile the project, which makes " + world.string(),
                true};
    }
    if (std::filesystem::is_regular_file(world, failure)) {
        return {"warning: " + given.string() + " is not a project (.qxe); what it compiles to replaces " +
                world.string()};
    }
    return {};
}

ExitCode Run(std::span<char*> arguments) {
    ConsoleBuilder builder;
    const CommandLine line = ReadCommandLine(arguments, builder);
    if (line.wantsHelp) {
        std::fputs(Usage().c_str(), stdout);
        return kSuccess;
    }
    if (line.wantsWarningNames) {
        std::fputs(WarningNamesText().c_str(), stdout);
        return kSuccess;
    }
    if (!line.complaint.empty()) {
        std::fprintf(stderr, "karnap: %s\n%s", line.complaint.c_str(), Usage().c_str());
        return kBadUsage;
    }
    if (const ProjectCheck check = CheckIsProject(line.project); !check.complaint.empty()) {
        std::fprintf(stderr, "karnap: %s\n", check.complaint.c_str());
        if (check.refuses) return kBadUsage;
    }
    const bool compiled = Compile(builder, line.project);
    builder.ReleaseForExit();
    return compiled ? kSuccess : kErrors;
}

}  // namespace
}  // namespace karnap

int main(int argc, char** argv) {
    return karnap::Run(std::span(argv, argc).subspan(1));
}
