#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "utils/containers/cid.h"

// The stat and verb panels as the front end reads them (`ZalkClient::GetStats`): the world's named tabs of lines, each
// a label and a value that is a text or an object shown by its name, suffix and icon, and the panel of the player's
// verbs. The flags that say what changed are the front end's to clear once it has shown the change.

namespace orvak {

/// One line of a panel.
struct KWStatLine {
    std::string name;
    /// From the line's object; none when it has none.
    std::optional<std::string> suffix;
    uint32_t icon = Cid::kNoIndex;
    /// The world's text, or the object's name.
    std::optional<std::string> value;
    Cid object;
};

/// The panels of the session.
struct KWStatRecord {
    std::vector<KWStatLine> lines;
    bool linesChanged = false;
    std::vector<std::string> panelNames;
    /// Equal to the number of panels for the verb panel.
    int32_t currentPanel = 0;
    bool panelsChanged = false;
    /// The verb panel's entries. The texts are the client's own, shared, so that a message that frees a verb's
    /// record leaves them standing.
    std::vector<std::shared_ptr<const std::string>> verbNames;
    std::vector<std::shared_ptr<const std::string>> verbCategories;
    bool verbsExist = false;
    bool showVerbPanel = false;
    bool verbPanelChanged = false;
    Cid statObject;
    bool statObjectSet = false;
    KWStatLine objectLine;
    KWStatLine locationLine;
    KWStatLine playerLine;
    bool updateRunning = false;
    bool frontEndShowsStats = true;
    bool frontEndShowsVerbs = true;
    /// 0 at the start of a session, then 1 to 255.
    uint8_t panelSerial = 0;
};

}  // namespace orvak
