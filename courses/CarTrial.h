#pragma once
/// A car's figures, measured by driving it: the same simulation the game drives, on a flat
/// test ground, at full throttle from a standstill. The garage's bars and the roster's price
/// order both come from these, so a tuning change shows where a player sees it.
#include <optional>

struct RosterCar;

struct CarFigures {
  float topSpeedKmh = 0.f;         ///< the highest speed reached at full throttle
  float zeroToHundredS = 0.f;      ///< seconds from a standstill to 100 km/h
  float nitrousTopSpeedKmh = 0.f;  ///< the same with the nitrous held
  float nitrousZeroToHundredS = 0.f;
};

/// Drives the car and measures it; deterministic (fixed 1/120 s steps), a few milliseconds.
CarFigures measureCar(const RosterCar& car);
/// The figures of roster car `index` of the game's roster, measured once per run; nothing
/// for a car outside the roster.
std::optional<CarFigures> gameCarFigures(int index);
