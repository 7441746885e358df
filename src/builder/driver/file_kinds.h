#pragma once

// The extensions of a project's files. Lists are in the form that `ExtCmp` and `ExtReplace` take.

namespace orvak::builder {

inline constexpr const char* kProjectExtension = ".qxe";
inline constexpr const char* kMapExtension = ".qxm";
inline constexpr const char* kWorldExtension = ".qxb";
inline constexpr const char* kResourceExtension = ".rsc";
inline constexpr const char* kSymbolExtension = ".sym";
inline constexpr const char* kScriptExtension = ".qxs";
inline constexpr const char* kInterfaceExtension = ".qxf";

inline constexpr const char* kSourceExtensions = ".qx|.qxe";
inline constexpr const char* kMapExtensions = ".qxm|.qxp";
/// A file of any of these kinds can stand for its project.
inline constexpr const char* kInputExtensions = ".qx|.qxe|.qxm|.qxp";

}  // namespace orvak::builder
