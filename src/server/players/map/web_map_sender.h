#pragma once

#include <cstdint>
#include <vector>

#include "net/links/net_msg.h"
#include "server/model/effects/animation_step.h"
#include "server/players/clients/server_client.h"

// The map as a browser draws it, from messages of its own. Each pass of the map brings a logged-in browser up to date
// with what changed since the last: the cells around its view, the view itself with the objs and mobs in it, its
// screen objects, animations and the verbs that what it sees offers. Every appearance and icon that a message names is
// defined first (web_definitions.h). World thread only.
//
// What a page script reads. Numbers are little-endian; a reference is a u32 with the value's tag in its top byte and
// the low 24 bits of its id; a compact number is a u16 below 32768, else the low 15 bits with the top bit set and then
// the number shifted right by 15, as a second u16. A run-length list of ids writes each id as a compact number, and a
// run of n from 3 to 256 equal ids as the id, the compact marker 0xFFFFFFFF and a byte of n - 2.
//
// - 249, the cells around the view, when the view leaves those sent before: the old box and the new, each as the
//   reference of its lowest-left turf (0 for none) followed, unless 0, by u16 width and height; then the cells of the
//   new box that the old did not hold, row by row upwards, each row from the left, as a run-length list of their
//   appearances and then one of their areas.
// - 250, u8 0: u16 n and n compact ids of objs that left the view; u8 1: cells that look different: u16 n, n compact
//   turf ids, the run-length list of their appearances and then that of their areas.
// - 134, areas: u16 n and n pairs of compact area id and compact appearance id; then, when some are gone, u16 m and m
//   compact area ids.
// - 251, the view: u8 bits. On the map, bit 2 (with 4): i16 x of the mob's turf, x of the centre, y of the mob's turf,
//   y of the centre, u8 1 when the eye is the mob, u32 the flags of the eye's appearance, u32 its step size as float
//   bits, u16 x and y of the eye's turf (u32 0, u32 0, 0xFFFF, 0xFFFF without an appearance). Bit 0x20: u8 the mob's
//   sight. Bit 0x40: the eye as a value. Bit 0x80: u8 extras, then by them: 1 u8 see_in_dark; 2 u8 see_invisible;
//   4 u32 the sight; 0x10 i16, i16 the client's pixel offsets; 0x20 four i16 of the view's own offsets. Off the map:
//   u8 1 (0x81 with the extras), three i16 0 and the extras. Then the objects: u16 n entries, each u16 kind (unlike the
//   other messages: the kind reaches 0x100) and the reference; kind 0 has left the view; kind 1 is new behind its id,
//   2 changed; their bits say what follows, in this order: 4 the location's reference, 8 the compact appearance,
//   0x10 four i16 pixel offsets, 0x20 i16, i16 steps and u32 step size bits, 0x40 four u16 of the bounds, 0x80 u8 the
//   place among its location's contents, 0x100 u16 count and the references of its visual contents.
// - 118, screen objects: u16 n entries of u8 kind, the reference and, with kind bit 8, the compact appearance.
// - 240, an atom's animation, after the view that shows the atom: its reference, u32 the first step's start less the
//   world's time (as an integer), u8 1 when the steps replace those that the browser has, u16 the first step's loops,
//   u16 n and n steps: the compact appearances before and after, u32 the duration's float bits, u32 loops, u8 easing,
//   u8 flags and, with flag 4, u32 the step's start less the world's time.
// - 210 with u8 0, the verbs that the objects in view offer.

namespace orvak::server {

/// What a browser is sent on one pass of the map, in order. The client may be gone afterwards.
void SendWebMapUpdate(ServerClient& client);

/// Message 118, when a screen object changed.
void SendWebScreenObjects(ServerClient& client);

/// Message 240: the steps of the atom's animation from `first` on, which replace those that the browser has or, unless
/// `replaces`, join them. No steps stop the animation.
void SendWebAnimation(ServerClient& client, Value atom, const AnimationStep* first, bool replaces);

/// Ids of consecutive cells, with runs written once.
class RunLengthList {
public:
    void Add(NetMsg& message, uint32_t id);
    /// A run of two left open is written plainly.
    void Finish(NetMsg& message);

private:
    static constexpr uint32_t kNoValue = 0xFFFF;
    static constexpr uint16_t kLongestRun = 255;
    /// The compact marker and its count byte.
    static constexpr size_t kMarkerBytes = 5;

    uint32_t last = kNoValue;
    uint16_t repeats = 0;
};

}  // namespace orvak::server
