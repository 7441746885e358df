#include "builder/names/builtin_tables.h"

#include "world_format/code/fixed_names.h"
#include "world_format/code/var_reference.h"

namespace orvak::builder {
namespace {

constexpr VarFlags kReadOnly = VarFlag::kConst;
constexpr VarFlags kUnsaved = VarFlag::kTmp;
constexpr VarFlags kDisplay = VarFlag::kDisplayList;
constexpr VarFlags kHoldsList = VarFlag::kList;
constexpr VarFlags kHoldsMob = VarFlag::kMob;
constexpr VarFlags kHoldsClient = VarFlag::kClient;
constexpr VarFlags kAnyAtom = kAtomFlags;

constexpr Builtin Name(Symbol symbol, FixedName id) {
    return {symbol, id};
}

constexpr Builtin Name(Symbol symbol, VarCode code) {
    return {symbol, ToUnderlying(code)};
}

constexpr Builtin kDatumVars[] = {
    Name(Symbol::kQxInterface, FixedName::kQxInterface).With(kReadOnly),
    Name(Symbol::kType, FixedName::kType).With(kReadOnly),
    Name(Symbol::kParentType, FixedName::kParentType).With(kReadOnly),
    Name(Symbol::kTag, FixedName::kTag),
    Name(Symbol::kVars, FixedName::kVars).With(kReadOnly | kHoldsList),
    Name(Symbol::kPublic, FixedName::kPublic).With(kReadOnly),
};

constexpr Builtin kDatumProcs[] = {
    Name(Symbol::kNewProc, FixedName::kNew),     Name(Symbol::kDelProc, FixedName::kDel),
    Name(Symbol::kWriteProc, FixedName::kWrite), Name(Symbol::kReadProc, FixedName::kRead),
    Name(Symbol::kTopicProc, FixedName::kTopic),
};

constexpr Builtin kAtomVars[] = {
    Name(Symbol::kColor, FixedName::kColor).Needs(500, 500),
    Name(Symbol::kVerbs, FixedName::kVerbs).With(kHoldsList),
    Name(Symbol::kContents, FixedName::kContents).With(kHoldsList),
    Name(Symbol::kName, FixedName::kName),
    Name(Symbol::kDesc, FixedName::kDesc),
    Name(Symbol::kOverlays, FixedName::kOverlays).With(kHoldsList).Clears(WorldFlag::kNoIcons),
    Name(Symbol::kUnderlays, FixedName::kUnderlays).With(kHoldsList).Clears(WorldFlag::kNoIcons),
    Name(Symbol::kIconState, FixedName::kIconState),
    Name(Symbol::kOpacity, FixedName::kOpacity),
    Name(Symbol::kMouseOpacity, FixedName::kMouseOpacity),
    Name(Symbol::kInvisibility, FixedName::kInvisibility),
    Name(Symbol::kLuminosity, FixedName::kLuminosity),
    Name(Symbol::kDensity, FixedName::kDensity),
    Name(Symbol::kMouseOverPointer, FixedName::kMouseOverPointer).With(kUnsaved),
    Name(Symbol::kMouseDragPointer, FixedName::kMouseDragPointer).With(kUnsaved),
    Name(Symbol::kMouseDropPointer, FixedName::kMouseDropPointer).With(kUnsaved),
    Name(Symbol::kMouseDropZone, FixedName::kMouseDropZone),
    Name(Symbol::kLayer, FixedName::kLayer),
    Name(Symbol::kInfraLuminosity, FixedName::kInfraLuminosity),
    Name(Symbol::kSuffix, FixedName::kSuffix),
    Name(Symbol::kGender, FixedName::kGender),
    Name(Symbol::kLoc, FixedName::kLoc).With(kAnyAtom | kReadOnly).Of(Symbol::kAtom),
    Name(Symbol::kX, FixedName::kX).With(kReadOnly),
    Name(Symbol::kY, FixedName::kY).With(kReadOnly),
    Name(Symbol::kZ, FixedName::kZ).With(kReadOnly),
    Name(Symbol::kPixelX, FixedName::kPixelX),
    Name(Symbol::kPixelY, FixedName::kPixelY),
    Name(Symbol::kPixelW, FixedName::kPixelW).Needs(511, 511),
    Name(Symbol::kPixelZ, FixedName::kPixelZ).Needs(455, 455),
    Name(Symbol::kOverride, FixedName::kOverride).Needs(482, 482),
    Name(Symbol::kMaptext, FixedName::kMaptext).Needs(494, 494),
    Name(Symbol::kMaptextWidth, FixedName::kMaptextWidth).Needs(494, 494),
    Name(Symbol::kMaptextHeight, FixedName::kMaptextHeight).Needs(494, 494),
    Name(Symbol::kMaptextX, FixedName::kMaptextX).Needs(508, 508),
    Name(Symbol::kMaptextY, FixedName::kMaptextY).Needs(508, 508),
    Name(Symbol::kTransform, FixedName::kTransform).Of(Symbol::kMatrix).Needs(500, 500),
    Name(Symbol::kAlpha, FixedName::kAlpha).Needs(500, 500),
    Name(Symbol::kBlendMode, FixedName::kBlendMode).Needs(501, 501),
    Name(Symbol::kPlane, FixedName::kPlane).Needs(509, 509),
    Name(Symbol::kAppearanceFlags, FixedName::kAppearanceFlags).Needs(509, 509),
    Name(Symbol::kFilters, FixedName::kFilters).With(kHoldsList).Needs(512, 512),
    Name(Symbol::kRenderSource, FixedName::kRenderSource).Needs(513, 513),
    Name(Symbol::kRenderTarget, FixedName::kRenderTarget).Needs(513, 513),
    Name(Symbol::kDir, FixedName::kDir),
    Name(Symbol::kText, FixedName::kText),
    Name(Symbol::kIcon, FixedName::kIcon).Clears(WorldFlag::kNoIcons),
    Name(Symbol::kAppearance, FixedName::kAppearance).With(kUnsaved).Of(Symbol::kImage).Needs(508),
};

constexpr Builtin kAtomProcs[] = {
    Name(Symbol::kClickProc, FixedName::kClick).Sets(WorldFlag::kUsesClick),
    Name(Symbol::kDblClickProc, FixedName::kDblClick).Sets(WorldFlag::kUsesDblClick),
    Name(Symbol::kMouseUpProc, FixedName::kMouseUp).Sets(WorldFlag::kUsesMouseUp),
    Name(Symbol::kMouseDownProc, FixedName::kMouseDown).Sets(WorldFlag::kUsesMouseDown),
    Name(Symbol::kMouseDropProc, FixedName::kMouseDrop).Sets(WorldFlag::kUsesMouseDrop),
    Name(Symbol::kMouseDragProc, FixedName::kMouseDrag).Sets(WorldFlag::kUsesMouseDrag),
    Name(Symbol::kMouseEnteredProc, FixedName::kMouseEntered),
    Name(Symbol::kMouseExitedProc, FixedName::kMouseExited),
    Name(Symbol::kMouseMoveProc, FixedName::kMouseMove),
    Name(Symbol::kMouseWheelProc, FixedName::kMouseWheel),
    Name(Symbol::kEnterProc, FixedName::kEnter),
    Name(Symbol::kEnteredProc, FixedName::kEntered),
    Name(Symbol::kStatProc, FixedName::kStat),
    Name(Symbol::kExitProc, FixedName::kExit),
    Name(Symbol::kExitedProc, FixedName::kExited),
    Name(Symbol::kCrossProc, FixedName::kCross).Needs(512),
    Name(Symbol::kCrossedProc, FixedName::kCrossed).Needs(512),
    Name(Symbol::kUncrossProc, FixedName::kUncross).Needs(512),
    Name(Symbol::kUncrossedProc, FixedName::kUncrossed).Needs(512),
};

/// What an image shares with a movable.
constexpr Builtin kImageVars[] = {
    Name(Symbol::kBounds, FixedName::kBounds).Needs(490),
    Name(Symbol::kAnimateMovement, FixedName::kAnimateMovement),
    Name(Symbol::kLoc, FixedName::kLoc).With(kAnyAtom).Of(Symbol::kAtom),
    Name(Symbol::kX, FixedName::kX),
    Name(Symbol::kY, FixedName::kY),
    Name(Symbol::kZ, FixedName::kZ),
    Name(Symbol::kPixelStepSize, FixedName::kPixelStepSize),
    Name(Symbol::kGlideSize, FixedName::kGlideSize).Needs(490),
    Name(Symbol::kLocs, FixedName::kLocs).With(kReadOnly | kUnsaved | kHoldsList).Needs(490),
    Name(Symbol::kStepX, FixedName::kStepX).Needs(490),
    Name(Symbol::kStepY, FixedName::kStepY).Needs(490),
    Name(Symbol::kStepSize, FixedName::kStepSize).Needs(490),
    Name(Symbol::kBoundX, FixedName::kBoundX).Needs(490),
    Name(Symbol::kBoundY, FixedName::kBoundY).Needs(490),
    Name(Symbol::kBoundWidth, FixedName::kBoundWidth).Needs(490),
    Name(Symbol::kBoundHeight, FixedName::kBoundHeight).Needs(490),
    Name(Symbol::kVisContents, FixedName::kVisContents).With(kHoldsList).Needs(512, 512),
    Name(Symbol::kScreenLoc, FixedName::kScreenLoc),
};

constexpr Builtin kMovableVars[] = {
    Name(Symbol::kVisLocs, FixedName::kVisLocs).With(kUnsaved | kHoldsList).Needs(512, 512),
    Name(Symbol::kVisFlags, FixedName::kVisFlags).Needs(513, 513),
    Name(Symbol::kParticles, FixedName::kParticles).Of(Symbol::kParticles).Needs(514, 514),
};

constexpr Builtin kImageProcs[] = {
    Name(Symbol::kBumpProc, FixedName::kBump),
    Name(Symbol::kMoveProc, FixedName::kMove),
    Name(Symbol::kCrossProc, FixedName::kCross).Needs(490),
    Name(Symbol::kCrossedProc, FixedName::kCrossed).Needs(490),
    Name(Symbol::kUncrossProc, FixedName::kUncross).Needs(490),
    Name(Symbol::kUncrossedProc, FixedName::kUncrossed).Needs(490),
};

constexpr Builtin kMobVars[] = {
    Name(Symbol::kSeeInvisible, FixedName::kSeeInvisible),
    Name(Symbol::kSeeInfrared, FixedName::kSeeInfrared),
    Name(Symbol::kSeeInDark, FixedName::kSeeInDark),
    Name(Symbol::kSight, FixedName::kSight),
    Name(Symbol::kGroup, FixedName::kGroup).With(kHoldsList | kHoldsMob),
    Name(Symbol::kClient, FixedName::kClient).With(kHoldsClient).Of(Symbol::kClient),
    Name(Symbol::kKey, FixedName::kKey),
    Name(Symbol::kCkey, FixedName::kCkey),
};

constexpr Builtin kMobProcs[] = {
    Name(Symbol::kLoginProc, FixedName::kLogin),
    Name(Symbol::kLogoutProc, FixedName::kLogout),
};

constexpr Builtin kTurfVars[] = {
    Name(Symbol::kVisContents, FixedName::kVisContents).With(kHoldsList).Needs(512, 512),
    Name(Symbol::kVisLocs, FixedName::kVisLocs).With(kUnsaved | kHoldsList).Needs(512, 512),
    Name(Symbol::kVisFlags, FixedName::kVisFlags).Needs(513, 513),
};

constexpr Builtin kClientVars[] = {
    Name(Symbol::kBounds, FixedName::kBounds).With(kReadOnly).Needs(509),
    Name(Symbol::kImages, FixedName::kImages).With(kDisplay | kHoldsList),
    Name(Symbol::kVars, FixedName::kVars).With(kReadOnly | kHoldsList),
    Name(Symbol::kColor, FixedName::kColor).Needs(509, 509),
    Name(Symbol::kOrvakVersion, FixedName::kOrvakVersion).With(kReadOnly),
    Name(Symbol::kOrvakBuild, FixedName::kOrvakBuild).With(kReadOnly).Needs(512),
    Name(Symbol::kDefaultVerbCategory, FixedName::kDefaultVerbCategory),
    Name(Symbol::kVerbs, FixedName::kVerbs).With(kHoldsList),
    Name(Symbol::kMousePointerIcon, FixedName::kMousePointerIcon),
    Name(Symbol::kPerspective, FixedName::kPerspective),
    Name(Symbol::kEdgeLimit, FixedName::kEdgeLimit),
    Name(Symbol::kGender, FixedName::kGender).With(kReadOnly),
    Name(Symbol::kType, FixedName::kType).With(kReadOnly),
    Name(Symbol::kParentType, FixedName::kParentType).With(kReadOnly),
    Name(Symbol::kTag, FixedName::kTag),
    Name(Symbol::kPixelX, FixedName::kPixelX).Needs(415, 415),
    Name(Symbol::kPixelY, FixedName::kPixelY).Needs(415, 415),
    Name(Symbol::kPixelW, FixedName::kPixelW).Needs(511, 511),
    Name(Symbol::kPixelZ, FixedName::kPixelZ).Needs(455, 455),
    Name(Symbol::kPixelStepSize, FixedName::kPixelStepSize),
    Name(Symbol::kGlideSize, FixedName::kGlideSize).Needs(490),
    Name(Symbol::kConnection, FixedName::kConnection).With(kReadOnly).Needs(487),
    Name(Symbol::kBoundX, FixedName::kBoundX).With(kReadOnly).Needs(509),
    Name(Symbol::kBoundY, FixedName::kBoundY).With(kReadOnly).Needs(509),
    Name(Symbol::kBoundWidth, FixedName::kBoundWidth).With(kReadOnly).Needs(509),
    Name(Symbol::kBoundHeight, FixedName::kBoundHeight).With(kReadOnly).Needs(509),
    Name(Symbol::kMob, FixedName::kMob).With(kHoldsMob).Of(Symbol::kMob),
    Name(Symbol::kTickLag, FixedName::kTickLag).Needs(511, 511),
    Name(Symbol::kFps, FixedName::kFps).Needs(511, 511),
    Name(Symbol::kTimezone, FixedName::kTimezone).With(kReadOnly).Needs(514, 514),
    Name(Symbol::kAuthenticate, FixedName::kAuthenticate).With(kReadOnly),
    Name(Symbol::kEye, FixedName::kEye),
    Name(Symbol::kVirtualEye, FixedName::kVirtualEye),
    Name(Symbol::kScreen, FixedName::kScreen).With(kDisplay | kHoldsList),
    Name(Symbol::kInactivity, FixedName::kInactivity).With(kReadOnly),
    Name(Symbol::kShowBanner, FixedName::kShowBanner),
    Name(Symbol::kShowVerbPanel, FixedName::kShowVerbPanel),
    Name(Symbol::kShowMap, FixedName::kShowMap),
    Name(Symbol::kShowPopupMenus, FixedName::kShowPopupMenus),
    Name(Symbol::kControlFreak, FixedName::kControlFreak).Needs(415, 415),
    Name(Symbol::kPreloadRsc, FixedName::kPreloadRsc),
    Name(Symbol::kCommandText, FixedName::kCommandText),
    Name(Symbol::kCommandPrompt, FixedName::kCommandPrompt),
    Name(Symbol::kScript, FixedName::kScript),
    Name(Symbol::kMacroMode, FixedName::kMacroMode),
    Name(Symbol::kStatobj, FixedName::kStatobj),
    Name(Symbol::kLazyEye, FixedName::kLazyEye).Clears(WorldFlag::kDefaultLazyEye),
    Name(Symbol::kDir, FixedName::kDir),
    Name(Symbol::kAddress, FixedName::kAddress).With(kReadOnly),
    Name(Symbol::kCgi, FixedName::kCgi).Of(Symbol::kCgi),
    Name(Symbol::kComputerId, FixedName::kComputerId).With(kReadOnly),
    Name(Symbol::kKey, FixedName::kKey),
    Name(Symbol::kCkey, FixedName::kCkey),
    Name(Symbol::kStatpanel, FixedName::kStatpanel),
    Name(Symbol::kView, FixedName::kView),
};

constexpr Builtin kClientProcs[] = {
    Name(Symbol::kNorthProc, FixedName::kNorth),
    Name(Symbol::kSouthProc, FixedName::kSouth),
    Name(Symbol::kEastProc, FixedName::kEast),
    Name(Symbol::kWestProc, FixedName::kWest),
    Name(Symbol::kNortheastProc, FixedName::kNortheast),
    Name(Symbol::kNorthwestProc, FixedName::kNorthwest),
    Name(Symbol::kSoutheastProc, FixedName::kSoutheast),
    Name(Symbol::kSouthwestProc, FixedName::kSouthwest),
    Name(Symbol::kCenterProc, FixedName::kCenter),
    Name(Symbol::kClickProc, FixedName::kClick).Sets(WorldFlag::kUsesClick),
    Name(Symbol::kDblClickProc, FixedName::kDblClick).Sets(WorldFlag::kUsesDblClick),
    Name(Symbol::kMouseUpProc, FixedName::kMouseUp).Sets(WorldFlag::kUsesMouseUp),
    Name(Symbol::kMouseDownProc, FixedName::kMouseDown).Sets(WorldFlag::kUsesMouseDown),
    Name(Symbol::kMouseDropProc, FixedName::kMouseDrop).Sets(WorldFlag::kUsesMouseDrop),
    Name(Symbol::kMouseDragProc, FixedName::kMouseDrag).Sets(WorldFlag::kUsesMouseDrag),
    Name(Symbol::kMouseEnteredProc, FixedName::kMouseEntered).Sets(WorldFlag::kUsesMouseEntered),
    Name(Symbol::kMouseExitedProc, FixedName::kMouseExited).Sets(WorldFlag::kUsesMouseEntered),
    Name(Symbol::kMouseMoveProc, FixedName::kMouseMove)
        .Sets(WorldFlag::kUsesMouseEntered)
        .Sets(SecondWorldFlag::kUsesMouseMove),
    Name(Symbol::kMouseWheelProc, FixedName::kMouseWheel).Sets(SecondWorldFlag::kUsesMouseWheel),
    Name(Symbol::kMoveProc, FixedName::kMove),
    Name(Symbol::kNewProc, FixedName::kNew),
    Name(Symbol::kDelProc, FixedName::kDel),
    Name(Symbol::kStatProc, FixedName::kStat),
    Name(Symbol::kImportProc, FixedName::kImport),
    Name(Symbol::kExportProc, FixedName::kExport),
    Name(Symbol::kTopicProc, FixedName::kTopic),
    Name(Symbol::kSendPageProc, FixedName::kSendPage),
    Name(Symbol::kCommandProc, FixedName::kCommand).Sets(WorldFlag::kUsesCommand),
    Name(Symbol::kAllowUploadProc, FixedName::kAllowUpload).Needs(430),
    Name(Symbol::kSoundQueryProc, FixedName::kSoundQuery).Needs(513, 513),
    Name(Symbol::kMeasureTextProc, FixedName::kMeasureText).Needs(513, 513),
    Name(Symbol::kRenderIconProc, FixedName::kRenderIcon).Needs(515, 515),
    Name(Symbol::kGetApiProc, FixedName::kGetApi).Needs(514),
    Name(Symbol::kSetApiProc, FixedName::kSetApi).Needs(514),
};

constexpr Builtin kWorldVars[] = {
    Name(Symbol::kMaxx, FixedName::kMaxx),
    Name(Symbol::kMaxy, FixedName::kMaxy),
    Name(Symbol::kMaxz, FixedName::kMaxz),
    Name(Symbol::kView, FixedName::kView).With(kReadOnly),
    Name(Symbol::kTickUsage, FixedName::kTickUsage).With(kReadOnly).Needs(510),
    Name(Symbol::kMovementMode, FixedName::kMovementMode).With(kReadOnly).Needs(514),
    Name(Symbol::kMapCpu, FixedName::kMapCpu).With(kReadOnly).Needs(514),
    Name(Symbol::kLog, FixedName::kLog),
    Name(Symbol::kVars, FixedName::kVars).With(kReadOnly | kHoldsList).Needs(512),
    Name(Symbol::kCpu, FixedName::kCpu).With(kReadOnly).Sets(WorldFlag::kUsesCpu),
    Name(Symbol::kDomain, FixedName::kDomain).With(kReadOnly),
    Name(Symbol::kHubPassword, FixedName::kHubPassword),
    Name(Symbol::kStatus, FixedName::kStatus),
    Name(Symbol::kSystemType, FixedName::kSystemType).With(kReadOnly),
    Name(Symbol::kProcess, FixedName::kProcess).With(kReadOnly).Needs(515),
    Name(Symbol::kOrvakVersion, FixedName::kOrvakVersion).With(kReadOnly),
    Name(Symbol::kOrvakBuild, FixedName::kOrvakBuild).With(kReadOnly).Needs(512),
    Name(Symbol::kHub, FixedName::kHub),
    Name(Symbol::kChannel, FixedName::kChannel),
    Name(Symbol::kVersion, FixedName::kVersion),
    Name(Symbol::kCacheLifespan, FixedName::kCacheLifespan).With(kReadOnly),
    Name(Symbol::kIconSize, FixedName::kIconSize).With(kReadOnly).Needs(455, 455),
    Name(Symbol::kMapFormat, FixedName::kMapFormat).With(kReadOnly).Needs(455, 455),
    Name(Symbol::kContents, FixedName::kContents).With(kReadOnly | kHoldsList),
    Name(Symbol::kName, FixedName::kName),
    Name(Symbol::kVisibility, FixedName::kVisibility),
    Name(Symbol::kLoopChecks, FixedName::kLoopChecks),
    Name(Symbol::kSleepOffline, FixedName::kSleepOffline),
    Name(Symbol::kMob, FixedName::kMob),
    Name(Symbol::kTickLag, FixedName::kTickLag),
    Name(Symbol::kFps, FixedName::kFps),
    Name(Symbol::kTime, FixedName::kTime),
    Name(Symbol::kRealtime, FixedName::kRealtime).With(kReadOnly),
    Name(Symbol::kTimeofday, FixedName::kTimeofday).With(kReadOnly),
    Name(Symbol::kTimezone, FixedName::kTimezone).With(kReadOnly).Needs(514),
    Name(Symbol::kTurf, FixedName::kTurf).With(kReadOnly),
    Name(Symbol::kArea, FixedName::kArea).With(kReadOnly),
    Name(Symbol::kAddress, FixedName::kAddress),
    Name(Symbol::kInternetAddress, FixedName::kInternetAddress),
    Name(Symbol::kPort, FixedName::kPort).With(kReadOnly),
    Name(Symbol::kHost, FixedName::kHost).With(kReadOnly),
    Name(Symbol::kUrl, FixedName::kUrl).With(kReadOnly),
    Name(Symbol::kExecutor, FixedName::kExecutor),
    Name(Symbol::kParams, FixedName::kParams).With(kHoldsList),
    Name(Symbol::kGameState, FixedName::kGameState).Needs(432),
    Name(Symbol::kReachable, FixedName::kReachable).With(kReadOnly).Needs(502),
};

constexpr Builtin kWorldProcs[] = {
    Name(Symbol::kNewProc, FixedName::kNew),
    Name(Symbol::kDelProc, FixedName::kDel),
    Name(Symbol::kRepopProc, FixedName::kRepop),
    Name(Symbol::kRebootProc, FixedName::kReboot),
    Name(Symbol::kImportProc, FixedName::kImport),
    Name(Symbol::kExportProc, FixedName::kExport),
    Name(Symbol::kTopicProc, FixedName::kTopic),
    Name(Symbol::kGetConfigProc, FixedName::kGetConfig),
    Name(Symbol::kSetConfigProc, FixedName::kSetConfig),
    Name(Symbol::kOpenPortProc, FixedName::kOpenPort),
    Name(Symbol::kIsBannedProc, FixedName::kIsBanned),
    Name(Symbol::kGetScoresProc, FixedName::kGetScores).Needs(437),
    Name(Symbol::kSetScoresProc, FixedName::kSetScores).Needs(437),
    Name(Symbol::kGetMedalProc, FixedName::kGetMedal).Needs(437),
    Name(Symbol::kSetMedalProc, FixedName::kSetMedal).Needs(437),
    Name(Symbol::kClearMedalProc, FixedName::kClearMedal).Needs(438),
    Name(Symbol::kGetCreditsProc, FixedName::kGetCredits).Needs(503),
    Name(Symbol::kPayCreditsProc, FixedName::kPayCredits).Needs(503),
    Name(Symbol::kAddCreditsProc, FixedName::kAddCredits).Needs(503),
    Name(Symbol::kErrorProc, FixedName::kError).Needs(508),
    Name(Symbol::kProfileProc, FixedName::kProfile).Needs(513),
    Name(Symbol::kTickProc, FixedName::kTick).Needs(515),
};

constexpr Builtin kSavefileVars[] = {
    Name(Symbol::kCd, FixedName::kCd),
    Name(Symbol::kEof, FixedName::kEof),
    Name(Symbol::kVars, FixedName::kVars).With(kReadOnly | kHoldsList),
    Name(Symbol::kOrvakVersion, FixedName::kOrvakVersion).Needs(515),
    Name(Symbol::kOrvakBuild, FixedName::kOrvakBuild).Needs(515),
    Name(Symbol::kName, FixedName::kName),
    Name(Symbol::kType, FixedName::kType).With(kReadOnly),
    Name(Symbol::kParentType, FixedName::kParentType).With(kReadOnly),
    Name(Symbol::kTag, FixedName::kTag),
    Name(Symbol::kDir, FixedName::kDir).With(kHoldsList),
};

constexpr Builtin kSavefileProcs[] = {
    Name(Symbol::kNewProc, FixedName::kNew),
    Name(Symbol::kDelProc, FixedName::kDel),
    Name(Symbol::kExportTextProc, FixedName::kExportText),
    Name(Symbol::kImportTextProc, FixedName::kImportText),
    Name(Symbol::kLockProc, FixedName::kLock),
    Name(Symbol::kUnlockProc, FixedName::kUnlock),
    Name(Symbol::kFlushProc, FixedName::kFlush).Needs(510),
};

constexpr Builtin kListVars[] = {
    Name(Symbol::kLen, FixedName::kLen),
    Name(Symbol::kVars, FixedName::kVars).With(kReadOnly | kHoldsList),
    Name(Symbol::kType, FixedName::kType).With(kReadOnly),
    Name(Symbol::kParentType, FixedName::kParentType).With(kReadOnly),
    Name(Symbol::kTag, FixedName::kTag),
};

constexpr Builtin kListProcs[] = {
    Name(Symbol::kAddProc, FixedName::kAdd),
    Name(Symbol::kRemoveProc, FixedName::kRemove),
    Name(Symbol::kRemoveAllProc, FixedName::kRemoveAll).Needs(515),
    Name(Symbol::kFindProc, FixedName::kFind),
    Name(Symbol::kCopyProc, FixedName::kCopy),
    Name(Symbol::kCutProc, FixedName::kCut),
    Name(Symbol::kSwapProc, FixedName::kSwap),
    Name(Symbol::kInsertProc, FixedName::kInsert),
    Name(Symbol::kJoinProc, FixedName::kJoin).Needs(510),
    Name(Symbol::kSpliceProc, FixedName::kSplice).Needs(514),
};

constexpr Builtin kGlobalNames[] = {
    Name(Symbol::kWorld, VarCode::kWorld).With(kReadOnly | VarFlag::kWorld).Of(Symbol::kWorld),
    Name(Symbol::kNull, VarCode::kNull).With(kReadOnly),
};

constexpr Builtin kProcNames[] = {
    Name(Symbol::kSrc, VarCode::kSrc),
    Name(Symbol::kUsr, VarCode::kUsr).With(kHoldsMob).Of(Symbol::kMob),
    Name(Symbol::kArgs, VarCode::kArgs).With(kHoldsList),
};

constexpr Builtin kSettings[] = {
    Name(Symbol::kName, VarCode::kSetName),
    Name(Symbol::kDesc, VarCode::kSetDesc),
    Name(Symbol::kPublic, VarCode::kSetPublic),
    Name(Symbol::kHidden, VarCode::kSetHidden),
    Name(Symbol::kWaitfor, VarCode::kSetWaitfor),
    Name(Symbol::kCategory, VarCode::kSetCategory),
    Name(Symbol::kInvisibility, VarCode::kSetInvisibility),
    Name(Symbol::kPopupMenu, VarCode::kSetPopupMenu),
    Name(Symbol::kBackground, VarCode::kSetBackground),
    Name(Symbol::kInstant, VarCode::kSetInstant),
};

constexpr Builtin kSettingVars[] = {
    Name(Symbol::kName, FixedName::kName),
    Name(Symbol::kDesc, FixedName::kDesc),
    Name(Symbol::kCategory, FixedName::kCategory),
    Name(Symbol::kInvisibility, FixedName::kInvisibility),
};

}  // namespace

BuiltinTable GetBuiltinTable(BuiltinOwner owner) {
    switch (owner) {
        case BuiltinOwner::kDatum: return {kDatumVars, kDatumProcs};
        case BuiltinOwner::kAtom: return {kAtomVars, kAtomProcs, BuiltinOwner::kDatum};
        case BuiltinOwner::kImage: return {kImageVars, kImageProcs, BuiltinOwner::kAtom};
        case BuiltinOwner::kMovable: return {kMovableVars, {}, BuiltinOwner::kImage};
        case BuiltinOwner::kMob: return {kMobVars, kMobProcs, BuiltinOwner::kMovable};
        case BuiltinOwner::kTurf: return {kTurfVars, {}, BuiltinOwner::kAtom};
        case BuiltinOwner::kClient: return {kClientVars, kClientProcs};
        case BuiltinOwner::kWorld: return {kWorldVars, kWorldProcs};
        case BuiltinOwner::kSavefile: return {kSavefileVars, kSavefileProcs};
        case BuiltinOwner::kList: return {kListVars, kListProcs};
        case BuiltinOwner::kGlobal: return {kGlobalNames};
        case BuiltinOwner::kProc: return {kProcNames, {}, BuiltinOwner::kGlobal};
        case BuiltinOwner::kSetBlock: return {kSettings, {}, BuiltinOwner::kProc};
        case BuiltinOwner::kSettingVars: return {kSettingVars};
    }
    return {};
}

}  // namespace orvak::builder
