#pragma once

#include <string>

#include "api/map_editing.h"
#include "icons/color/color_matrix.h"
#include "utils/markup/text_movie.h"

namespace orvak::builder {

struct SyntaxNode;

/// The answers of the map editor's calls that outlive the call: each lasts until the same call is made again.
struct EditorState {
    /// Refers into the tree of the last parse, which forgets it.
    const SyntaxNode* probe = nullptr;
    NodeInfo nodeInfo;
    std::string nodeFile;
    std::string nodeRhs;

    ColorMatrix colorMatrix;
    TextMovieCache textMovies;

    std::string editMessage;
    std::string popListMessage;
    std::string compileMessage;
};

}  // namespace orvak::builder
