#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/map_editing.h"
#include "api/zalk_builder.h"
#include "builder/database/map_pop_table.h"
#include "builder/database/world_database.h"
#include "builder/names/generation.h"

// The map editor's buffers of a pop's vars: how they are filled, edited and made into a pop again.

namespace orvak::builder {

// The names of `dir`, and of the bits of `appearance_flags` and `vis_flags`.
extern const std::span<const NamedNumber> kDirNames;
extern const std::span<const NamedNumber> kAppearanceFlagNames;
extern const std::span<const NamedNumber> kVisFlagNames;

/// Null for an unknown pop, and for one whose type has no record.
std::unique_ptr<MapPopEditBuf> BuildEditBuffer(const Generation& compile, ZalkBuilder& host, MapPopId pop);

/// Gives the data and the text of the var from a value of its type, a setting or an edit.
void SetVarFromValue(const Generation& compile, VarEditBuf& var, Value value);

/// Takes a text that the user typed. Nothing on success; else why not, and the var is as it was.
[[nodiscard]] std::optional<std::string> EditVar(const Generation& compile, VarEditBuf& var, std::string_view text);
void EditPopListVar(VarEditBuf& var, std::span<const uint32_t> pops);

/// Makes the buffer's edits into a pop of the database: nothing on success, with the pop in `result`, else why not.
[[nodiscard]] std::optional<std::string> CompileEditBuffer(const Generation& compile, MapPopEditBuf& buffer,
                                                           bool inPlace, MapPopId& result);

/// Drops the first var of that name. Nothing happens when there is none.
void RemoveVarEdit(std::vector<VarEditBuf>& vars, std::string_view name);

}  // namespace orvak::builder
