// The extraction run of a `ZipFile`.

#include <utility>

#include "utils/archives/zip_file.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/strings/format.h"

namespace orvak {
namespace {

constexpr char kGeneralProblem[] = "Error: unzip failed!\n";

/// A link that was already in the folder could lead a harmless name out of it.
bool StaysInside(const std::string& path, const std::string& folder) {
    const std::string realFolder = GetRealPath(folder.empty() ? "." : folder);
    return !realFolder.empty() && PathIsUnder(GetRealPath(path), realFolder);
}

}  // namespace

void ZipFile::Unzip(std::string_view target) {
    extraction.reset();
    if (IsAbsent()) return Finish(std::nullopt);
    if (!OpenReader()) return Finish(kGeneralProblem);
    extraction = Extraction{.target = NativePath(target)};
    ExtractNext();
}

void ZipFile::Extract(bool overwrite, bool always) {
    if (always) overwriteMode = overwrite ? OverwriteMode::kOverwrite : OverwriteMode::kKeep;
    if (!extraction || !std::exchange(extraction->awaitsAnswer, false)) return;
    extraction->overwrite = overwrite;
    // An answer from inside the question is acted on when that returns, so the stack does not grow with each file.
    if (extraction->isAsking) return;
    if (const Problem problem = overwrite ? ExtractCurrentFile() : std::nullopt) return Finish(problem);
    ExtractNext();
}

/// Any hook may close the archive, which ends the run without a word.
void ZipFile::ExtractNext() {
    while (extraction && !extraction->awaitsAnswer) {
        if (extraction->entriesVisited == EntryCount()) return Finish(std::nullopt);
        if (const Problem problem = VisitNextEntry()) return Finish(problem);
    }
}

ZipFile::Problem ZipFile::VisitNextEntry() {
    const bool isThere = extraction->entriesVisited++ == 0 ? reader->GoToFirst() : reader->GoToNext();
    const std::optional<ZipEntryInfo> entry = isThere ? reader->CurrentEntry() : std::nullopt;
    if (!entry) return kGeneralProblem;
    const std::string name = NativePath(entry->name);
    if (!AcceptEntry(name) || !extraction) return std::nullopt;

    extraction->entryTime = platform::FromLocal(entry->date);
    if (Problem problem = ChooseTarget(name)) return problem;
    const std::string& target = extraction->entryTarget;
    if (target.empty()) return std::nullopt;
    if (IsFolderPath(target) || overwriteMode == OverwriteMode::kOverwrite || !IsFile(target)) {
        return ExtractCurrentFile();
    }
    return overwriteMode == OverwriteMode::kAsk ? AskAndExtract() : std::nullopt;
}

ZipFile::Problem ZipFile::ChooseTarget(const std::string& name) {
    Extraction& run = *extraction;
    const bool intoFolder = run.target.empty() || IsFolderPath(run.target);
    run.entryName = WithoutPrefix(name);
    run.entryTarget = intoFolder ? run.target + run.entryName : run.target;

    if (!intoFolder && IsFolderPath(name)) return "target must be a directory name (ending in '/')";
    if (run.entryName.find("..") != std::string::npos) return "illegal path in zip file (contains ..)";
    if (IsAbsolutePath(run.entryName) ||
        (intoFolder && !run.entryName.empty() && !StaysInside(run.entryTarget, run.target))) {
        return "illegal path in zip file (outside the target)";
    }
    return std::nullopt;
}

ZipFile::Problem ZipFile::AskAndExtract() {
    extraction->awaitsAnswer = extraction->isAsking = true;
    OnFileExists(std::string(extraction->entryTarget));
    if (!extraction) return std::nullopt;
    extraction->isAsking = false;
    return !extraction->awaitsAnswer && extraction->overwrite ? ExtractCurrentFile() : std::nullopt;
}

ZipFile::Problem ZipFile::ExtractCurrentFile() {
    const std::string target = extraction->entryTarget;
    const std::string name = extraction->entryName;
    if (!CreatePathTo(target)) return "cannot create target path";
    if (IsFolderPath(target)) return std::nullopt;

    MakeFileWriteable(target);
    platform::ReplacementFile output = BeginReplacingFile(target);
    if (!output.Stream()) return StrFormat("Failed to open output file '%s'.", target.c_str());
    using enum ZipReader::Outcome;
    const ZipReader::Outcome outcome = reader->CopyCurrentEntry(output.Stream());
    if (outcome == kCannotOpen) return StrFormat("Failed to open '%s' in archive.", name.c_str());
    if (outcome == kCannotRead) return StrFormat("Failed to read from '%s' in archive.", name.c_str());
    if (outcome == kCannotWrite || !output.Commit()) {
        return StrFormat("Failed to write to output file '%s'.", target.c_str());
    }

    if (extraction->entryTime != -1) SetFileModTime(target, extraction->entryTime);
    OnFileExtracted(target, name);
    return std::nullopt;
}

void ZipFile::Finish(const Problem& problem) {
    const std::string target = extraction ? extraction->entryTarget : "";
    extraction.reset();
    if (!problem) return OnFinished(true, "");
    OnFinished(false, target.empty() ? *problem : StrFormat("Error at '%s': %s\n", target.c_str(), problem->c_str()));
}

}  // namespace orvak
