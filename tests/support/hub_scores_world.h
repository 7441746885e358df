#pragma once

#include <cstddef>

// A world that keeps scores and medals at the hub, and what it logs against the stand-in hub for the player Ada.

namespace orvak::test {

/// A world of the hub path "Tester.Game" that asks the hub for all that a game keeps (scores, its own and another
/// game's, and medals) and logs each answer, then "done".
inline constexpr char kScoresWorld[] = R"(
/world
	hub = "Tester.Game"
	hub_password = "secret"
	New()
		spawn()
			world.log << "set=[world.SetScores("Ada", "level=3")]"
			world.log << "get=[world.GetScores("Ada", "")]"
			world.log << "other=[world.GetScores("Ada", "", "Other.Game")]"
			world.log << "rank=[world.GetScores(5, "")]"
			world.log << "none=[world.GetScores(0, "")]"
			world.log << "medal=[world.GetMedal("First", "Ada")]"
			world.log << "award=[world.SetMedal("First", "Ada")]"
			world.log << "medal=[world.GetMedal("First", "Ada")]"
			world.log << "clear=[world.ClearMedal("First", "Ada")]"
			world.log << "medal=[world.GetMedal("First", "Ada")]"
			world.log << "guest=[world.SetMedal("First", "Guest-12")]"
			world.log << "done"
)";

/// Its lines of scores and of medals, when Ada had none at the start.
inline constexpr char kScoresLogged[] = "set=\nget=level=3\nother=\nrank=ada=level%3d3\nnone=\n";
inline constexpr char kMedalsLogged[] = "medal=0\naward=1\nmedal=1\nclear=1\nmedal=0\nguest=0\n";
/// How many of its calls reach the hub, of each kind.
inline constexpr size_t kScoresExchanges = 4;
inline constexpr size_t kScoresMedalActions = 5;

}  // namespace orvak::test
