/*
 * Works out what a look shows at a given moment while a chain of animation steps plays on it.
 * ResolveAnimatedAppearance prunes the chain, splits it into blocks and asks StepProgress where
 * each block stands. It eases that progress and folds the block into a single result, by
 * InterpolateAppearance for the first block and blocks that replace, or by AddAppearanceDelta for
 * parallel runs. Bit masks of changed fields travel alongside and limit what a blend may write.
 * The result lives in the first real step of the chain, stamped with the clock's time, so a second
 * call at the same time returns it unchanged.
 */
#include "client/display/expansion/appearance_animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "icons/color/color_spaces.h"
#include "utils/markup/col_rgba.h"

namespace orvak::client {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint8_t kMaxLuminosity = 6;
// Either flag on a step opens a new block, and a block runs until the step before the next one
// that carries either flag.
constexpr uint32_t kBlockStart = kStepParallelRun | kStepParallel;

// Compares by value and in order, after a shortcut for a shared chain or two null ones. A null
// chain and an empty one count as different.
bool SameFilters(const FilterChainRef& a, const FilterChainRef& b) {
    if (a == b) return true;
    if (!a || !b || a->size() != b->size()) return false;
    for (size_t index = 0; index < a->size(); ++index) {
        if ((*a)[index].Compare((*b)[index]) != 0) return false;
    }
    return true;
}

// The stored matrix is ignored when neither look has a transform. A look with an explicit identity
// still differs from one without a transform.
bool SameTransform(const ClientAppearance& a, const ClientAppearance& b) {
    return a.hasTransform == b.hasTransform && (!a.hasTransform || a.transform == b.transform);
}

bool SameColor(const ClientAppearance& a, const ClientAppearance& b) {
    return a.color == b.color && a.colorMatrix == b.colorMatrix;
}

Matrix2D TransformOf(const ClientAppearance& look) {
    return look.hasTransform ? Matrix2D::FromFloats(look.transform) : kIdentityMatrix;
}

void SetTransform(ClientAppearance& look, const Matrix2D& matrix) {
    look.transform = matrix.ToFloats();
    look.hasTransform = true;
}

Matrix2D Minus(const Matrix2D& a, const Matrix2D& b) {
    return {a.a - b.a, a.b - b.b, a.c - b.c, a.d - b.d, a.e - b.e, a.f - b.f};
}

/// The transform at `progress` from `from` to `to`, by turning unless the step asks for a straight line.
Matrix2D InterpolateTransform(const Matrix2D& from, const Matrix2D& to, float progress, uint32_t stepFlags) {
    MatrixPath path = MatrixPreInterpolate(from, to);
    // A straight path moves the matrix elements by their plain differences, so a half turn shrinks
    // through the middle instead of rotating. A path that is already linear is kept as it is.
    if ((stepFlags & kStepLinearTransform) && !path.linear) path = {.delta = Minus(to, from)};
    Matrix2D out = from;
    MatrixInterpolate(out, path, progress);
    return out;
}

// For integer fields the cast drops the fraction towards zero: 10 to 15 at 0.5 is 12.5 and gives
// 12. Equal ends return early, so they stay exact at any progress.
template <typename Number>
Number Lerp(Number a, Number b, float progress) {
    if (a == b) return a;
    return static_cast<Number>(static_cast<float>(a) + static_cast<float>(b - a) * progress);
}

uint16_t LerpClamped16(uint16_t a, uint16_t b, float progress) {
    if (a == b) return a;
    const float value = std::trunc(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * progress);
    return static_cast<uint16_t>(std::clamp(value, 0.0f, 65535.0f));
}

// The bytes are read as signed, so 0xFF counts as -1. A blended value is clamped to 0 through
// kMaxLuminosity, but equal ends return the stored byte without clamping.
uint8_t LerpLuminosity(uint8_t a, uint8_t b, float progress) {
    const auto from = static_cast<int8_t>(a), to = static_cast<int8_t>(b);
    if (from == to) return a;
    const float value = std::trunc(static_cast<float>(from) + static_cast<float>(to - from) * progress);
    return static_cast<uint8_t>(std::clamp(value, 0.0f, static_cast<float>(kMaxLuminosity)));
}

ColorSpace SpaceOf(uint32_t stepFlags) {
    // The shift binds tighter than the mask, so the colour space bits are moved down first and
    // then cut out.
    return static_cast<ColorSpace>(stepFlags >> kStepColorSpaceShift & kStepColorSpaceMask);
}

FilterBlend BlendOf(uint32_t stepFlags) {
    return {.space = SpaceOf(stepFlags), .linearTransform = (stepFlags & kStepLinearTransform) != 0};
}

// Returns the first match, or null for a null chain. The pointer aims into the chain's own
// storage, so it is good only while that chain lives unchanged.
const FilterBase* PartnerIn(const FilterChainRef& chain, const FilterBase& filter) {
    if (!chain) return nullptr;
    for (const FilterBase& candidate : *chain) {
        if (candidate.IsMatch(filter)) return &candidate;
    }
    return nullptr;
}

// Bounce and elastic have no case here and come out linear. The circular case tests t < 1 so that
// the square root never sees a negative number when t is above 1.
float EaseIn(Easing curve, float t, bool backConstant) {
    switch (curve) {
        case Easing::kSine: return std::sin((t - 1) * kPi / 2) + 1;
        case Easing::kCircular: return t < 1 ? 1 - std::sqrt(1 - t * t) : 1;
        case Easing::kCubic: return t * t * t;
        case Easing::kBack: {
            // The larger constant pulls back further, which makes up for EaseInOut halving this
            // part. At t = 0.5 the smaller one gives about -0.088, and the larger about -0.199, or
            // -0.1 once halved.
            const float s = backConstant ? 2.59491f : 1.70158f;
            return ((s + 1) * t - s) * t * t;
        }
        case Easing::kQuad: return t * t;
        case Easing::kJump: return 0;
        default: return t;
    }
}

// Four parabolas over t stretched to 0 through 2.75, which meet at the value 1 where u is 1, 2 and
// 2.5. For t = 0.5, u is 1.375 and the second arc gives 0.015625 + 0.75 = 0.765625.
float BounceOut(float t) {
    const float u = 2.75f * t;
    if (u <= 0) return 0;
    if (u <= 1) return u * u;
    if (u <= 2) return (u - 1.5f) * (u - 1.5f) + 0.75f;
    if (u <= 2.5f) return (u - 2.25f) * (u - 2.25f) + 0.9375f;
    if (u <= 2.75f) return (u - 2.625f) * (u - 2.625f) + 0.984375f;
    return 1;
}

float EaseOut(Easing curve, float t) {
    switch (curve) {
        case Easing::kSine: return std::sin(t * kPi / 2);
        case Easing::kBounce: return BounceOut(t);
        case Easing::kElastic: return std::pow(2.0f, -10 * t) * std::sin((t - 0.075f) * kPi / 0.15f) + 1;
        case Easing::kJump: return 1;
        // The remaining curves are their ease-in turned around: quad at 0.5 is 1 - 0.25 = 0.75.
        default: return 1 - EaseIn(curve, 1 - t, false);
    }
}

// Runs the ease-in at double speed over the first half and the ease-out over the second, each
// scaled to half the height. Quad gives 0.125 at 0.25 and 0.875 at 0.75. A jump is still 0 at
// exactly 0.5.
float EaseInOut(Easing curve, float t) {
    if (curve == Easing::kJump) return t > 0.5f ? 1 : 0;
    if (t <= 0.5f) return EaseIn(curve, 2 * t, curve == Easing::kBack) / 2;
    return (EaseOut(curve, 2 * t - 1) + 1) / 2;
}

/// The mode that a curve takes when the byte names none.
float EaseDefault(Easing curve, float t) {
    switch (curve) {
        case Easing::kSine: return (std::sin((t - 0.5f) * kPi) + 1) / 2;
        case Easing::kBounce:
        case Easing::kElastic: return EaseOut(curve, t);
        case Easing::kJump: return 1;
        default: return EaseInOut(curve, t);
    }
}

/// What a step changes: what the world said, and what its two looks show now that they are known.
uint32_t StepMask(const AnimationStep& step, const AppearanceTable& appearances) {
    // Ids without a usable record both resolve to the one default look and so add no bits. Until
    // the records arrive, changedFields alone decides.
    return step.changedFields | AppearanceDiffMask(GetAppearanceOrDefault(appearances, step.from),
                                                   GetAppearanceOrDefault(appearances, step.to));
}

// Accepts null, so a caller can pass the next step at the end of a chain and get false.
bool StartsBlock(const AnimationStep* step) {
    return step && (step->flags & kBlockStart) != 0;
}

// Needs a non-null step. The flags of that first step are not looked at, only those of its
// followers, so a step that itself opens a block works, and a block of one step returns itself.
AnimationStep* LastOfBlock(AnimationStep* first) {
    AnimationStep* last = first;
    while (last->next && !StartsBlock(last->next.get())) last = last->next.get();
    return last;
}

/// The start of a slice's time within the steps behind it.
float SliceTime(const AnimationStep& slice, const AnimationStep& real, float time) {
    // Before the slice starts, its first moment is held; after a finite slice ends, the offset
    // stays at end minus start; otherwise it loops over the span. With start 10, span 4, delay 2
    // and a real start of 0, time 17 gives fmod(7, 4) = 3 and so 5.
    float offset;
    if (time <= slice.start) {
        offset = 0;
    } else if (slice.loops > 0 && slice.end >= 0 && time > slice.end) {
        offset = slice.end - slice.start;
    } else {
        // A zero span would make fmod return NaN, which would then spoil every later time
        // comparison.
        offset = slice.span > 0 ? std::fmod(time - slice.start, slice.span) : 0;
    }
    return real.start + slice.delay + offset;
}

/// Moves the icon's start so that a state that a step switches to starts with that step.
void TimeIconStart(AnimationStep* first, const StepPosition& at, float time, const AppearanceTable& appearances,
                   float& iconStart) {
    // Walks from the block's start to the current step. The latest step that changes the icon or
    // its state sets the start, and steps after it push it back by their length. At time 100, a
    // changing step of span 10 followed by a quarter of a step of span 20 gives 90, then 85. With
    // no such change, iconStart is left alone.
    bool changed = false;
    for (AnimationStep* step = first; step; step = step->next.get()) {
        const float d = step == at.step ? step->span * at.progress : step->span;
        if (StepMask(*step, appearances) & (kAnimIcon | kAnimIconState)) {
            iconStart = time - d;
            changed = true;
        } else if (changed) {
            iconStart -= d;
        }
        if (step == at.step) break;
    }
}

/// The masks of the first block and of the parallel runs that follow it up to the next chain.
uint32_t FirstBlockMask(AnimationStep* first, const AppearanceTable& appearances) {
    uint32_t mask = StepMask(*first, appearances);
    // Only the opening step of a parallel run is counted, not the steps that follow inside it. The
    // walk stops at the first kStepParallel step, because that one begins a chain of its own.
    for (AnimationStep* step = first->next.get(); step && !step->Has(kStepParallel); step = step->next.get()) {
        if (step->Has(kStepParallelRun)) mask |= StepMask(*step, appearances);
    }
    return mask;
}

}  // namespace

// Two references to the same object give 0 at once, which also covers two ids that both fell back
// to the default look. A difference in derivedDir alone sets no bit; it is copied along with dir
// when the direction changes.
uint32_t AppearanceDiffMask(const ClientAppearance& a, const ClientAppearance& b) {
    if (&a == &b) return 0;
    uint32_t mask = 0;
    const auto differs = [&](bool different, uint32_t bit) {
        if (different) mask |= bit;
    };
    differs(a.icon != b.icon, kAnimIcon);
    differs(a.iconState != b.iconState, kAnimIconState);
    differs(a.suffix != b.suffix, kAnimSuffix);
    differs(a.maptext != b.maptext, kAnimMaptext);
    differs(a.maptextWidth != b.maptextWidth, kAnimMaptextWidth);
    differs(a.maptextHeight != b.maptextHeight, kAnimMaptextHeight);
    differs(a.maptextX != b.maptextX, kAnimMaptextX);
    differs(a.maptextY != b.maptextY, kAnimMaptextY);
    differs(!(a.layer == b.layer), kAnimLayer);
    differs(a.dir != b.dir, kAnimDir);
    differs(a.invisibility != b.invisibility, kAnimInvisibility);
    // The four offsets share one bit, so a change in one of them makes a blend process all four.
    differs(a.pixelX != b.pixelX || a.pixelY != b.pixelY || a.pixelW != b.pixelW || a.pixelZ != b.pixelZ,
            kAnimPixelOffsets);
    differs(a.luminosity != b.luminosity, kAnimLuminosity);
    differs(a.infraLuminosity != b.infraLuminosity, kAnimInfraLuminosity);
    differs(!SameTransform(a, b), kAnimTransform);
    differs(!SameColor(a, b), kAnimColor);
    differs(!SameFilters(a.filters, b.filters), kAnimFilters);
    return mask;
}

// The low bits choose the curve and two further bits the mode. A curve number past kJump is
// treated as linear. Back and elastic can return values outside 0 to 1, so code that uses the
// result must cope with overshoot.
float Ease(float t, uint8_t easing, bool backConstant) {
    const auto curve = static_cast<Easing>(easing & kEaseCurveMask);
    if (curve > Easing::kJump || curve == Easing::kLinear) return t;
    switch (easing & (kEaseIn | kEaseOut)) {
        case kEaseIn: return EaseIn(curve, t, backConstant);
        case kEaseOut: return EaseOut(curve, t);
        case kEaseIn | kEaseOut: return EaseInOut(curve, t);
        default: return EaseDefault(curve, t);
    }
}

// Finds the step of a block that is playing and how far it has got. The mask gathers the changes
// of the steps passed on the way, not just the current one, since their effects still show.
StepPosition StepProgress(AnimationStep* first, float time, const AppearanceTable& appearances) {
    StepPosition at;
    if (!first) return at;
    AnimationStep* parallel = nullptr;
    for (AnimationStep* later = first->next.get(); later && !parallel; later = later->next.get()) {
        if (later->Has(kStepParallel)) parallel = later;
    }
    // A later kStepParallel chain freezes this one at the moment that chain starts. That is also
    // why the end check below is skipped when there is one.
    if (parallel && time > parallel->start) time = parallel->start;
    at.step = first;
    at.mask = StepMask(*first, appearances);
    at.progress = 1;
    // This must come before the modulo below, which cannot take a zero loop period. A negative end
    // means that the run has no end.
    if (first->loopPeriod == 0 || (!parallel && first->end >= 0 && time >= first->end)) {
        at.pastPass = true;
        return at;
    }
    // A run that has not begun shows where it starts.
    float t = std::max(time - first->start, 0.0f);
    // Wraps into the current loop. With spans 10 and 20 and a period of 30, t = 75 becomes 15; the
    // first step uses up 10, and the remaining 5 put the second at 0.25.
    if (t >= first->loopPeriod) t = std::fmod(t, first->loopPeriod);
    while (t >= at.step->span) {
        AnimationStep* next = at.step->next.get();
        // When the block's steps run out before the loop period does, the last one is held at the
        // progress of 1 set above.
        if (!next || StartsBlock(next)) return at;
        t -= at.step->span;
        at.step = next;
        at.mask |= StepMask(*next, appearances);
    }
    at.progress = at.step->span != 0 ? t / at.step->span : 0;
    return at;
}

// The caller may pass the same object as a and r, as ResolveAnimatedAppearance does for a block
// that continues from the current result. Each field must therefore read a before it writes r.
// Fields outside the mask keep what r already holds.
void InterpolateAppearance(const ClientAppearance& a, const ClientAppearance& b, ClientAppearance& r, float p,
                           uint32_t mask, uint32_t stepFlags) {
    // Values that cannot be blended switch to the target at once, whatever the progress is.
    if (mask & kAnimIcon) r.icon = b.icon;
    if (mask & kAnimIconState) r.iconState = b.iconState;
    if (mask & kAnimSuffix) r.suffix = b.suffix;
    if (mask & kAnimMaptext) r.maptext = b.maptext;
    if (mask & kAnimDir) {
        r.dir = b.dir;
        r.derivedDir = b.derivedDir;
    }
    if (mask & kAnimInvisibility) r.invisibility = b.invisibility;
    if (mask & kAnimMaptextWidth) r.maptextWidth = LerpClamped16(a.maptextWidth, b.maptextWidth, p);
    if (mask & kAnimMaptextHeight) r.maptextHeight = LerpClamped16(a.maptextHeight, b.maptextHeight, p);
    if (mask & kAnimMaptextX) r.maptextX = Lerp(a.maptextX, b.maptextX, p);
    if (mask & kAnimMaptextY) r.maptextY = Lerp(a.maptextY, b.maptextY, p);
    if (mask & kAnimPixelOffsets) {
        r.pixelX = Lerp(a.pixelX, b.pixelX, p);
        r.pixelY = Lerp(a.pixelY, b.pixelY, p);
        r.pixelW = Lerp(a.pixelW, b.pixelW, p);
        r.pixelZ = Lerp(a.pixelZ, b.pixelZ, p);
    }
    if (mask & kAnimLayer) r.layer = a.layer == b.layer ? a.layer : a.layer + (b.layer - a.layer) * p;
    if (mask & kAnimLuminosity) r.luminosity = LerpLuminosity(a.luminosity, b.luminosity, p);
    if (mask & kAnimInfraLuminosity) r.infraLuminosity = LerpLuminosity(a.infraLuminosity, b.infraLuminosity, p);
    if (mask & kAnimTransform) {
        // Copying when both agree keeps a look without a transform that way; SetTransform would
        // mark it as having one.
        if (SameTransform(a, b)) {
            r.hasTransform = b.hasTransform;
            r.transform = b.transform;
        } else {
            SetTransform(r, InterpolateTransform(TransformOf(a), TransformOf(b), p, stepFlags));
        }
    }
    if (mask & kAnimColor) {
        if (!a.colorMatrix) {
            if (b.colorMatrix) {
                r.colorMatrix = ColorMatrixInterpolate(ColorToMatrix(u4cToColor(a.color)), *b.colorMatrix, p);
            } else if (a.color == b.color) {
                r.color = a.color;
                // r may still hold a matrix from the look it was copied from, so a plain colour
                // result has to clear it.
                r.colorMatrix = {};
            } else {
                r.color =
                    ColorTou4c(ColorInterpolateEx(u4cToColor(a.color), u4cToColor(b.color), p, SpaceOf(stepFlags)));
                r.colorMatrix = {};
            }
        } else {
            // Once the starting look has a matrix, the blend stays a matrix even at the end, with
            // a plain target colour converted to match.
            const ColorMatrix target = b.colorMatrix ? *b.colorMatrix : ColorToMatrix(u4cToColor(b.color));
            r.colorMatrix = ColorMatrixInterpolate(*a.colorMatrix, target, p);
        }
    }
    if (mask & kAnimFilters) r.filters = InterpolateFilters(r.filters, a.filters, b.filters, p, stepFlags, nullptr);
}

// Adds to r how far the animated look has moved away from base: r + a + (b - a) * p - base. With r
// = 10, a = base = 4, b = 8 and p = 0.5 that is 12. Without a base, a takes its place. A null from
// or to leaves r as it is.
void AddAppearanceDelta(const ClientAppearance* base, const ClientAppearance* from, const ClientAppearance* to,
                        ClientAppearance& r, float p, uint32_t mask, uint32_t stepFlags) {
    if (!from || !to) return;
    const ClientAppearance& a = *from;
    const ClientAppearance& b = *to;
    const ClientAppearance& k = base ? *base : a;
    if (&k == &a && (&a == &b || p == 0)) return;
    // A value that cannot be added is taken only if this step changes it or it differs from the
    // base. Otherwise r keeps what earlier blocks put there.
    const auto takes = [&](auto ClientAppearance::*field) { return b.*field != a.*field || b.*field != k.*field; };
    if ((mask & kAnimIcon) && takes(&ClientAppearance::icon)) r.icon = b.icon;
    if ((mask & kAnimIconState) && takes(&ClientAppearance::iconState)) r.iconState = b.iconState;
    if ((mask & kAnimSuffix) && takes(&ClientAppearance::suffix)) r.suffix = b.suffix;
    if ((mask & kAnimMaptext) && takes(&ClientAppearance::maptext)) r.maptext = b.maptext;
    if ((mask & kAnimDir) && takes(&ClientAppearance::dir)) {
        r.dir = b.dir;
        r.derivedDir = b.derivedDir;
    }
    if ((mask & kAnimInvisibility) && takes(&ClientAppearance::invisibility)) r.invisibility = b.invisibility;
    // Only the moving part is truncated, before the sum, so a move of 3 at 0.5 adds 1.
    const auto delta = [&](float rv, float av, float bv, float kv) { return rv + av + std::trunc((bv - av) * p) - kv; };
    const auto size16 = [&](uint16_t ClientAppearance::*field) {
        r.*field = static_cast<uint16_t>(std::clamp(delta(r.*field, a.*field, b.*field, k.*field), 0.0f, 65535.0f));
    };
    // Offsets wrap around at 16 bits, unlike the sizes above, which are clamped: 32767 plus 1
    // becomes -32768.
    const auto wrap16 = [&](int16_t ClientAppearance::*field) {
        r.*field = static_cast<int16_t>(r.*field + a.*field + static_cast<int>(std::trunc((b.*field - a.*field) * p)) -
                                        k.*field);
    };
    const auto luminosity = [&](uint8_t ClientAppearance::*field) {
        const float value = delta(static_cast<int8_t>(r.*field), static_cast<int8_t>(a.*field),
                                  static_cast<int8_t>(b.*field), static_cast<int8_t>(k.*field));
        r.*field = static_cast<uint8_t>(std::clamp(value, 0.0f, static_cast<float>(kMaxLuminosity)));
    };
    if (mask & kAnimMaptextWidth) size16(&ClientAppearance::maptextWidth);
    if (mask & kAnimMaptextHeight) size16(&ClientAppearance::maptextHeight);
    if (mask & kAnimMaptextX) wrap16(&ClientAppearance::maptextX);
    if (mask & kAnimMaptextY) wrap16(&ClientAppearance::maptextY);
    if (mask & kAnimPixelOffsets) {
        wrap16(&ClientAppearance::pixelX);
        wrap16(&ClientAppearance::pixelY);
        wrap16(&ClientAppearance::pixelW);
        wrap16(&ClientAppearance::pixelZ);
    }
    if (mask & kAnimLayer) r.layer = r.layer + (a.layer - k.layer) + (b.layer - a.layer) * p;
    if (mask & kAnimLuminosity) luminosity(&ClientAppearance::luminosity);
    if (mask & kAnimInfraLuminosity) luminosity(&ClientAppearance::infraLuminosity);
    if (mask & kAnimTransform) {
        // Stays empty when the step and the base agree, so r does not gain a transform it never
        // had.
        std::optional<Matrix2D> change;
        // Yields nothing when the base has no transform or one that cannot be inverted; the moved
        // transform is then applied whole.
        const auto kInverse = [&]() -> std::optional<Matrix2D> {
            if (!k.hasTransform) return std::nullopt;
            Matrix2D inverse = TransformOf(k);
            if (!MatrixInvert(inverse)) return std::nullopt;
            return inverse;
        };
        if (SameTransform(a, b)) {
            if (!SameTransform(k, b)) {
                const std::optional<Matrix2D> inverse = kInverse();
                // Multiplying by the inverse takes the base's share out, as subtraction does for
                // plain numbers. A base scale of 2 and a target scale of 3 leave a factor of 1.5,
                // which turns a scale of 4 in r into 6.
                change = inverse ? *inverse * TransformOf(b) : TransformOf(b);
            }
        } else {
            const Matrix2D moved = InterpolateTransform(TransformOf(a), TransformOf(b), p, stepFlags);
            const std::optional<Matrix2D> inverse = kInverse();
            change = inverse ? *inverse * moved : moved;
        }
        if (change) SetTransform(r, r.hasTransform ? TransformOf(r) * *change : *change);
    }
    if (mask & kAnimColor) {
        // A single matrix among the four looks forces the sum into matrix form, because a matrix
        // cannot be added to a packed colour.
        const bool anyMatrix = k.colorMatrix || a.colorMatrix || b.colorMatrix || r.colorMatrix;
        if (!anyMatrix) {
            if (!(a.color == b.color && k.color == a.color)) {
                const ColRGBA rc = u4cToColor(r.color), ac = u4cToColor(a.color), bc = u4cToColor(b.color),
                              kc = u4cToColor(k.color);
                const auto channel = [&](uint8_t rv, uint8_t av, uint8_t bv, uint8_t kv) {
                    // Sums can pass the range of a byte: 200 in r plus a change of 100 is held at
                    // 255 rather than wrapping to 44.
                    return static_cast<uint8_t>(std::clamp(delta(rv, av, bv, kv), 0.0f, 255.0f));
                };
                r.color = ColorTou4c(ColRGBA{channel(rc.r, ac.r, bc.r, kc.r), channel(rc.g, ac.g, bc.g, kc.g),
                                             channel(rc.b, ac.b, bc.b, kc.b), channel(rc.a, ac.a, bc.a, kc.a)});
            }
        } else {
            const auto asMatrix = [](const ClientAppearance& look) {
                return look.colorMatrix ? *look.colorMatrix : ColorToMatrix(u4cToColor(look.color));
            };
            const ColorMatrix rm = asMatrix(r), am = asMatrix(a), bm = asMatrix(b), km = asMatrix(k);
            ColorMatrix out;
            // Matrix entries are summed without a clamp or truncation.
            for (size_t index = 0; index < ColorMatrix::kSize; ++index) {
                out[index] = rm[index] + am[index] + (bm[index] - am[index]) * p - km[index];
            }
            r.colorMatrix = out;
        }
    }
    if (mask & kAnimFilters) {
        r.filters = InterpolateFilters(r.filters, a.filters, b.filters, p, stepFlags, &k.filters);
    }
}

// The outcome follows the order and length of the target chain. A filter found only in from
// disappears at once, and a null target gives a null chain.
FilterChainRef InterpolateFilters(const FilterChainRef& current, const FilterChainRef& from, const FilterChainRef& to,
                                  float p, uint32_t stepFlags, const FilterChainRef* base) {
    if (!to) return nullptr;
    const FilterChainRef baseChain = base ? *base : nullptr;
    // With nothing to move, the target chain itself is shared instead of building a copy.
    if (from == to && (!baseChain || (baseChain == to && current == to))) return to;
    auto out = std::make_shared<std::vector<FilterBase>>();
    out->reserve(to->size());
    bool anyPartner = false;
    for (const FilterBase& target : *to) {
        const FilterBase* start = PartnerIn(from, target);
        if (!start) {
            // A filter with no counterpart to start from appears at full strength straight away.
            out->push_back(target);
            continue;
        }
        anyPartner = true;
        const FilterBase* k = PartnerIn(baseChain, target);
        // With a base, the filter starts from the one currently shown so that the change adds to
        // it; if either has no match, it starts from the step's own starting filter.
        const FilterBase* r = k ? PartnerIn(current, target) : nullptr;
        FilterBase filter = r ? *r : *start;
        if (start->Compare(target) != 0 || (k && k->Compare(target) != 0)) {
            filter.Interpolate(*start, target, p, BlendOf(stepFlags), k);
        }
        out->push_back(std::move(filter));
    }
    // No filter was blended, so the copies equal the target and the shared chain is returned in
    // their place.
    if (!anyPartner) return to;
    return out;
}

// One object for the whole run, so its address can be compared and references to it stay valid.
const ClientAppearance& DefaultAppearance() {
    static const ClientAppearance look(kNoClientId);
    return look;
}

// A placeholder record counts as missing, so callers get a reference they can read without a null
// check.
const ClientAppearance& GetAppearanceOrDefault(const AppearanceTable& appearances, uint32_t id) {
    const ClientAppearance* record = appearances.Get(id);
    return record && !record->IsPlaceholder() ? *record : DefaultAppearance();
}

const ClientAppearance& GetAppearanceOrDefault(const AppearanceTable& appearances, uint32_t id, uint32_t fallback) {
    const ClientAppearance* record = appearances.Get(id);
    if (record && !record->IsPlaceholder()) return *record;
    if (fallback != id) return GetAppearanceOrDefault(appearances, fallback);
    return DefaultAppearance();
}

// Returns the object's own record when no step is left, which can be null, and otherwise a pointer
// to a look owned by the chain. That look is overwritten by a later call at another time, so a
// caller that needs it longer must copy it.
const ClientAppearance* ResolveAnimatedAppearance(const AnimationClock& clock, AnimationChain& chain,
                                                  uint32_t appearance, uint32_t fallback, float* iconStart,
                                                  uint32_t* mask) {
    const AppearanceTable& appearances = clock.appearances;
    const auto own = [&]() -> const ClientAppearance* {
        if (mask) *mask = 0;
        const ClientAppearance* record = appearances.Get(appearance);
        if ((!record || record->IsPlaceholder()) && fallback != appearance) return appearances.Get(fallback);
        return record;
    };
    // A slice is a head step that only remaps time; the steps that hold looks begin behind it.
    const auto realOf = [](AnimationChain& head) -> AnimationStep* {
        if (!head) return nullptr;
        return head->Has(kStepSlice) ? head->next.get() : head.get();
    };
    float time = clock.time;
    if (AnimationStep* cached = realOf(chain); cached && cached->privateLook && cached->elapsed == time) {
        if (mask) *mask = kAnimAllFields;
        return cached->privateLook.get();
    }
    PruneAnimationChain(chain, time);
    AnimationStep* real = realOf(chain);
    // The step is looked up again because the cached one may be gone after pruning. Null covers
    // both an empty chain and a slice with nothing behind it.
    if (!real) return own();
    if (chain->Has(kStepSlice)) time = SliceTime(*chain, *real, time);
    // With no block before it there is nothing to add to, so the first step loses its start flags
    // and is handled as the first block.
    real->flags &= ~kBlockStart;
    const ClientAppearance& base = GetAppearanceOrDefault(appearances, appearance, fallback);
    if (!real->privateLook) real->privateLook = std::make_shared<ClientAppearance>(kNoClientId);
    ClientAppearance& result = *real->privateLook;
    // Stores the clock's time, not the time remapped by a slice, because the cache check above
    // compares against the clock.
    real->elapsed = clock.time;
    uint32_t previousFinal = kNoClientId;
    bool firstBlock = true;
    for (AnimationStep* block = real; block;) {
        const StepPosition at = StepProgress(block, time, appearances);
        if (at.progress >= 2) break;
        AnimationStep* last = LastOfBlock(block);
        const bool parallel = block->Has(kStepParallelRun);
        // If this block does not start from the look on which the previous one ended, the gap
        // between the two is applied in full first. A parallel run adds the gap, and other blocks
        // switch to it.
        if (!firstBlock && StartsBlock(block) && previousFinal != block->from) {
            const ClientAppearance& before = GetAppearanceOrDefault(appearances, previousFinal);
            const ClientAppearance& start = GetAppearanceOrDefault(appearances, block->from);
            const uint32_t diff = AppearanceDiffMask(before, start);
            if (parallel) {
                AddAppearanceDelta(nullptr, &before, &start, result, 1, diff, block->flags);
            } else {
                InterpolateAppearance(before, start, result, 1, diff, block->flags);
            }
        }
        const ClientAppearance& to = GetAppearanceOrDefault(appearances, at.step->to);
        if (clock.building && !parallel) block->third = appearance;
        if (iconStart && (at.mask & (kAnimIcon | kAnimIconState))) {
            TimeIconStart(block, at, clock.time, appearances, *iconStart);
        }
        const float progress = at.step->easing ? Ease(at.progress, static_cast<uint8_t>(at.step->easing)) : at.progress;
        const ClientAppearance& final = GetAppearanceOrDefault(appearances, last->to);
        const bool fromFinal = at.step == block && at.pastPass;
        if (firstBlock) {
            const uint32_t fields = FirstBlockMask(block, appearances) | at.mask;
            // Starts from the block's final look, then rewrites the animated fields for the
            // current moment. The wider mask brings in fields that later parallel runs change, so
            // those runs add to the right starting values.
            result = final;
            result.states = {};
            const ClientAppearance& from = fromFinal ? final : GetAppearanceOrDefault(appearances, at.step->from);
            InterpolateAppearance(from, to, result, progress, fields, at.step->flags);
        } else if (!parallel) {
            // A block that replaces continues from what is on show, so an interrupted movement
            // goes on without a jump. The extra difference bits carry over fields that earlier
            // blocks left off target.
            const ClientAppearance& from = fromFinal ? final : result;
            const uint32_t fields = at.mask | AppearanceDiffMask(from, to);
            InterpolateAppearance(from, to, result, progress, fields, at.step->flags);
        } else {
            // Measured from the start of the whole run, so finished steps still count. For pixelX
            // going 0 to 10 and then 10 to 30, halfway through the second step adds 20.
            AddAppearanceDelta(&GetAppearanceOrDefault(appearances, block->from),
                               &GetAppearanceOrDefault(appearances, at.step->from), &to, result, progress, at.mask,
                               at.step->flags);
        }
        previousFinal = last->to;
        firstBlock = false;
        block = last->next.get();
    }
    if (mask) *mask = kAnimAllFields;
    // The object's look may have changed since the chain was made. The difference from the last
    // final look is added in full: a chain ending on pixelX 8 with the object now at 12 shifts a
    // shown 5 to 9.
    if (previousFinal != kNoClientId && previousFinal != appearance) {
        const ClientAppearance& final = GetAppearanceOrDefault(appearances, previousFinal);
        AddAppearanceDelta(nullptr, &final, &base, result, 1, kAnimAllFields, 0);
    }
    return &result;
}

}  // namespace orvak::client
