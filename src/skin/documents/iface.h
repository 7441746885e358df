#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skin/documents/containers.h"
#include "skin/values/param.h"
#include "utils/strings/encoders/string_editor.h"

namespace orvak {

/// Finds one file that a skin names, for the compiler to pack. Returns the message to report about it ("cannot find
/// file", a warning, ...) or null when there is nothing to say.
using SkinFileResolver = std::function<const char*(std::string_view fileName)>;

/// An interface description: macro sets, menus and windows, each list in the order of its text. An `IFace` owns its
/// containers and they own their elements; copies are deep. One thread at a time.
class IFace {
public:
    IFace() = default;
    IFace(const IFace& other) { *this = other; }
    IFace& operator=(const IFace& other);
    IFace(IFace&&) noexcept = default;
    IFace& operator=(IFace&&) noexcept = default;
    ~IFace() = default;

    /// Drops every container; the checksum stays.
    void Clear();
    void Swap(IFace& other) noexcept;

    /// Replaces the contents with those of a skin text, and sums the text. Nothing in a text is an error: what cannot
    /// be understood is passed over.
    void Read(std::string_view text);
    /// The whole stream, from its start. False when it cannot be read.
    [[nodiscard]] bool Read(FILE* stream);

    /// The text form.
    void Write(StringEditor& out) const;
    std::string Write() const;
    /// False when the stream would not take it all.
    [[nodiscard]] bool Write(FILE* stream) const;

    /// The XML document.
    void FormatXML(StringEditor& out) const;

    static std::vector<IParam> StringToParams(std::string_view text) { return orvak::StringToParams(text); }
    static std::string ParamsToString(std::span<const IParam> params) { return orvak::ParamsToString(params); }

    /// The compiler's pass over an interface file: every single-quoted value in it names a file, which `resolve` is
    /// asked for. The last message that `resolve` gives is stored in `errorText`, which is otherwise left alone.
    /// False when the file cannot be read; that is reported nowhere else.
    static bool Compile(std::string_view path, const char*& errorText, const SkinFileResolver& resolve);

    std::vector<std::unique_ptr<IMacro>> macros;
    std::vector<std::unique_ptr<IMenu>> menus;
    std::vector<std::unique_ptr<IWindow>> windows;
    /// The CRC that the last `Read` took of its text, line ends aside; 0 until then.
    uint32_t textChecksum = 0;
};

}  // namespace orvak
