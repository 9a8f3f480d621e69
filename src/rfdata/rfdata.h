// Standard waveguide sizes and physical constants.  Frequencies in GHz,
// lengths in mm.
#pragma once

namespace rfsym::rfdata {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kEps0 = 8.8541878128e-12;   // F/m
inline constexpr double kMu0 = 4 * kPi * 1e-7;      // H/m
inline constexpr double kC0 = 299792458.0;          // m/s

// Broad and narrow inner side of the standard rectangular guide for f, or
// the cutoff formula outside the tables.
double rectBroadSide(double f);
double rectNarrowSide(double f);
// Inner radius of the standard circular guide for f, or the formula.
double circRadius(double f);

// Band of the rectangular or circular row chosen for f; false outside the
// table.  For tools that show which guide was taken.
bool rectBand(double f, double& low, double& high);
bool circBand(double f, double& low, double& high);

}  // namespace rfsym::rfdata
