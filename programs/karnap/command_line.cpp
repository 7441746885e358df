/*
 * Turns the program's arguments into settings on the builder and a CommandLine that says what to
 * do next. One table of options serves both the reading and the usage text. Options take effect
 * from left to right as they are met. A call for help or for warning names, or a complaint, ends
 * the reading at once: the result then holds that alone, without the project, while the options
 * before it have already reached the builder.
 */
#include "command_line.h"

#include <algorithm>
#include <cctype>

namespace karnap {
namespace {

using orvak::ZalkBuilder;

// The function is a plain pointer, which lets the table be constexpr, so a lambda given here can
// capture nothing. For a switch it is handed an empty operand.
struct Option {
    std::string_view name;
    std::string_view operand;  ///< Empty for a switch.
    std::string_view help;
    void (*apply)(ZalkBuilder& builder, const std::string& operand);
    bool namesWarning = false;  ///< The operand is a warning, which `list` asks the names of.
};

// Splits at the first equals sign: SIZE=3=4 defines SIZE as 3=4. NAME alone gives a null value,
// while NAME= gives an empty one. The value points into the definition, so it lasts only as long
// as that string.
void DefineMacro(ZalkBuilder& builder, const std::string& definition) {
    const size_t equals = definition.find('=');
    const char* value = equals == std::string::npos ? nullptr : definition.c_str() + equals + 1;
    builder.AddCommandLineMacro(definition.substr(0, equals).c_str(), value);
}

// Makes a function for each level, since the table's function pointer has no room for a level of
// its own.
template <uint8_t kLevel>
void SetWarningLevel(ZalkBuilder& builder, const std::string& name) {
    builder.SetWarningLevel(name.c_str(), kLevel);
}

constexpr std::string_view kDefine = "-D";
constexpr std::string_view kHelp = "--help";
/// Given to a warning option in place of a warning, asks for their names.
constexpr std::string_view kListWarnings = "list";

// The usage text lists the options in this order. The entry for help does nothing when applied,
// since ReadCommandLine answers it before it applies anything; it is here to be listed.
constexpr Option kOptions[] = {
    {kDefine, "NAME[=VALUE]", "define a macro", DefineMacro},
    {"--clean", "", "build the resource file afresh",
     [](ZalkBuilder& builder, const std::string&) { builder.SetCleanCompileFlag(); }},
    {"--release", "", "leave out debugging information even if DEBUG is defined",
     [](ZalkBuilder& builder, const std::string&) { builder.SetReleaseFlag(); }},
    {"--verbose", "", "print each stage and each included file",
     [](ZalkBuilder& builder, const std::string&) { builder.SetVerboseFlag(true); }},
    {"--full-paths", "", "name files by their full paths in diagnostics",
     [](ZalkBuilder& builder, const std::string&) { builder.SetVerbosePathFlag(true); }},
    {"--ignore", "NAME", "silence a warning", SetWarningLevel<ZalkBuilder::kLevelIgnore>, true},
    {"--warn", "NAME", "switch a warning on", SetWarningLevel<ZalkBuilder::kLevelWarn>, true},
    {"--error", "NAME", "treat a warning as an error", SetWarningLevel<ZalkBuilder::kLevelError>, true},
    {kHelp, "", "print this text", [](ZalkBuilder&, const std::string&) {}},
};

/// A warning is named, or given by its number or a range of numbers, which the compiler checks as it reads them.
bool IsKnownWarning(const std::string& name) {
    // An empty name passes as well, and is left to the builder. The cast is needed because isdigit
    // is undefined for a negative char.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return true;
    return std::ranges::count(ZalkBuilder::GetWarningNames(), name) > 0;
}

}  // namespace

CommandLine ReadCommandLine(std::span<char*> arguments, ZalkBuilder& builder) {
    CommandLine line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string argument = arguments[i];
        const auto* option = std::ranges::find(kOptions, argument, &Option::name);
        // Only an argument in an option's place is seen here. In "--warn --help" the second word
        // is taken as the operand, and is refused as an unknown warning.
        if (argument == kHelp) return {.wantsHelp = true};

        if (option != std::end(kOptions)) {
            const bool takesOperand = !option->operand.empty();
            // Steps onto the operand, which the loop's own increment then passes over. With -D as
            // the last argument, the index reaches the size and there is nothing to read.
            if (takesOperand && ++i == arguments.size()) return {.complaint = argument + " needs a name"};
            const std::string operand = takesOperand ? arguments[i] : "";
            if (option->namesWarning && operand == kListWarnings) return {.wantsWarningNames = true};
            if (option->namesWarning && !IsKnownWarning(operand)) {
                return {.complaint = "unrecognized warning " + operand + " (" + argument + " list names them)"};
            }
            option->apply(builder, operand);
        } else if (argument.starts_with(kDefine)) {
            // The joined form: -DSIZE=3 defines SIZE as 3. A bare -D matched the table above and
            // took the next argument instead.
            DefineMacro(builder, argument.substr(kDefine.size()));
        } else if (argument.starts_with('-')) {
            return {.complaint = "unknown option " + argument};
        } else if (!line.project.empty()) {
            return {.complaint = "more than one project given"};
        } else {
            line.project = argument;
        }
    }
    if (line.project.empty()) line.complaint = "no project given";
    return line;
}

std::string Usage() {
    constexpr size_t kHelpColumn = 20;
    std::string text =
        "usage: karnap [options] PROJECT.qxe\n"
        "Compiles a QX project into PROJECT.qxb and PROJECT.rsc, beside the project.\n\n";
    for (const Option& option : kOptions) {
        std::string line = "  ";
        line.append(option.name).append(" ").append(option.operand);
        // Pads the option to the column of the help text: "  -D NAME[=VALUE]" has 17 characters
        // and gets 3 spaces. A longer one would be cut, so it would need a wider column.
        line.resize(kHelpColumn, ' ');
        text.append(line).append(option.help).append("\n");
    }
    text.append(
        "\nA warning is given by its name or its number, or as a range of numbers such as 3001-3012;\n"
        "--warn list prints the names.\n"
        "\nRuntime errors name their file and line only when the project itself says #define DEBUG;\n"
        "-D DEBUG does not do that.\n");
    return text;
}

std::string WarningNamesText() {
    std::string text;
    for (const std::string& name : ZalkBuilder::GetWarningNames()) text.append(name).append("\n");
    return text;
}

}  // namespace karnap
