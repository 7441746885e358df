#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/stat_panels.h"
#include "utils/containers/cid.h"

// The stat and verb panels (api/stat_panels.h) as the client keeps them: the world sends what changed; the client keeps
// the object lines up to date as the objects change, tells the world which panel and which object the player looks at,
// and tells the front end when something changed.

namespace orvak::client {

class ZalkClientCore;

class KWStat : public KWStatRecord {
public:
    explicit KWStat(ZalkClientCore& client);
    /// Frees what a session filled in; the record stays usable.
    ~KWStat() { FreeStats(); }
    KWStat(const KWStat&) = delete;
    KWStat& operator=(const KWStat&) = delete;

    // What the world's stat messages give.

    /// False for an answer to a panel that the player has left since.
    bool StartStatUpdate(uint8_t serial);
    void StopStatUpdate() { updateRunning = false; }
    void AddStatPanel(std::string_view name, uint16_t index, uint16_t count);
    void CurStatPanelIs(uint16_t index);
    void AddStat(std::string_view name, std::optional<std::string_view> value, Cid object, uint16_t index);
    void DelStat(uint16_t index);
    void StatCidIs(Cid object);
    void StatLocIs(Cid object) { locationLine.object = object; }
    void RestoreCurrentPanel(const std::optional<std::string>& name);
    void ServerSet_show_verb_panel(bool show);
    void VerbsExist(bool exist);
    void FreeStatPanels();

    // What the player and the front end choose.

    void SetCurStatCid(Cid object);
    void SetCurStatPanel(uint16_t index);
    void SetFrontendStatsAreVisible(bool visible);
    void SetFrontendVerbsAreVisible(bool visible);
    void InitFrontEnd();

    // Keeping the lines up to date.

    void RefreshStatButtons();
    void RefreshStatCids();
    void RefreshStats();
    void RefreshVerbPanel();
    void StatRegisterNewIcon(uint32_t resource);
    /// Marks the objects of the panels as in use, for the state sweep.
    void Sweep();

    Cid GetCurStatCid() const { return statObject; }
    Cid GetCurStatLocCid() const { return locationLine.object; }
    Cid GetPlayerCid() const;
    Cid GetDefaultStatCid() const { return GetPlayerCid(); }
    /// None for the verb panel.
    std::optional<std::string> GetCurrentPanelName() const;

    void Init();
    void InitSession() { panelSerial = 0; }
    /// Empties the panels, the lines and the verb lists; what the destructor does.
    void FreeStats();

private:
    /// Line n, made when it is not the line of that name; 65535 when there was no room for it.
    uint16_t AddGetStat(std::string_view name, uint16_t index);
    void FreeCurrentPanel();
    void FreeVerbPanel();
    void RecalcStatValue(KWStatLine& line);
    void SetStatLinesChanged() { linesChanged = true; }
    void Notify();

    ZalkClientCore& client;
};

}  // namespace orvak::client
