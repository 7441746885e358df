#pragma once

namespace orvak::server {

/// Works out, once the tables are loaded, what a type takes from its ancestors, so that making an object never has to
/// walk them: its place in the type tree, its default bounds and steps, and one init proc for all of its vars.
void OptimizeWorldTypes();

}  // namespace orvak::server
