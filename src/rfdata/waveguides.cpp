// The standard waveguide tables and the choice of a guide for a frequency.
#include <array>
#include <cmath>
#include <cstddef>

#include "rfdata/rfdata.h"

namespace rfsym::rfdata {

namespace {

// The recommended operating band of one standard size, both ends included.
struct Band {
  double low;
  double high;
  double centre;
};

constexpr Band band(double low, double high) { return {low, high, low + (high - low) * 0.5}; }

struct RectRow {
  Band band;
  double a;  // broad inner side, mm
  double b;  // narrow inner side, mm
};

struct CircRow {
  Band band;
  double radius;  // inner radius, mm
};

// Rising frequency, falling size; each band overlaps the next.
constexpr std::array<RectRow, 34> kRectTable{{
    {band(0.32, 0.49), 584.2, 292.1},   {band(0.35, 0.53), 533.4, 266.7},
    {band(0.41, 0.62), 457.2, 228.6},   {band(0.49, 0.75), 381, 190.5},
    {band(0.64, 0.98), 292.1, 146.05},  {band(0.76, 1.15), 247.65, 123.82},
    {band(0.96, 1.46), 195.58, 97.79},  {band(1.14, 1.73), 165.1, 82.55},
    {band(1.45, 2.2), 129.54, 64.77},   {band(1.72, 2.61), 109.22, 54.61},
    {band(2.17, 3.3), 86.36, 43.18},    {band(2.6, 3.95), 72.14, 34.04},
    {band(3.22, 4.9), 58.17, 29.083},   {band(3.94, 5.99), 47.55, 22.149},
    {band(4.64, 7.05), 40.39, 20.193},  {band(5.38, 8.17), 34.82, 15.799},
    {band(6.57, 9.99), 28.499, 12.624}, {band(8.2, 12.5), 22.86, 10.16},
    {band(9.84, 15), 19.05, 9.525},     {band(11.9, 18), 15.799, 7.898},
    {band(14.5, 22), 12.954, 6.477},    {band(17.6, 26.7), 10.668, 4.318},
    {band(21.7, 33), 8.636, 4.318},     {band(26.4, 40), 7.112, 3.556},
    {band(32.9, 50.1), 5.69, 2.845},    {band(39.2, 59.6), 4.775, 2.388},
    {band(49.8, 75.8), 3.759, 1.88},    {band(60.5, 91.9), 3.099, 1.549},
    {band(73.8, 112), 2.54, 1.27},      {band(92.2, 140), 2.032, 1.016},
    {band(114, 173), 1.651, 0.826},     {band(145, 220), 1.295, 0.648},
    {band(172, 261), 1.092, 0.546},     {band(217, 330), 0.864, 0.432},
}};

constexpr std::array<CircRow, 38> kCircTable{{
    {band(0.312, 0.427), 323.9}, {band(0.365, 0.5), 276.7},   {band(0.427, 0.586), 236.4},
    {band(0.5, 0.686), 201.9},   {band(0.586, 0.803), 172.5}, {band(0.686, 0.939), 147.39},
    {band(0.803, 1.1), 129.92},  {band(0.939, 1.29), 107.57}, {band(1.1, 1.51), 91.88},
    {band(1.29, 1.76), 75.5},    {band(1.51, 2.07), 67.05},   {band(1.76, 2.42), 57.29},
    {band(2.07, 2.83), 48.93},   {band(2.42, 3.31), 41.81},   {band(2.83, 3.88), 35.71},
    {band(3.31, 4.54), 30.52},   {band(3.89, 5.32), 25.99},   {band(4.54, 6.23), 22.22},
    {band(5.3, 7.27), 19.05},    {band(6.21, 8.51), 16.72},   {band(7.27, 9.97), 13.894},
    {band(8.49, 11.6), 11.912},  {band(9.97, 13.7), 10.122},  {band(11.6, 15.9), 8.737},
    {band(13.4, 18.4), 7.544},   {band(15.9, 21.8), 6.35},    {band(18.2, 24.9), 5.563},
    {band(21.2, 29.1), 4.762},   {band(24.3, 33.2), 4.165},   {band(28.3, 38.3), 3.563},
    {band(31.8, 43.6), 3.175},   {band(36.4, 49.8), 2.781},   {band(42.4, 58.1), 2.387},
    {band(46.3, 63.5), 2.184},   {band(56.6, 77.5), 1.79},    {band(63.5, 87.2), 1.583},
    {band(72.7, 99.7), 1.384},   {band(84.6, 116), 1.194},
}};

// The speed of light in mm/ns: a frequency in GHz gives a length in mm.
constexpr double kLightMmPerNs = 299.792458;
constexpr double kTwoPi = 6.283185307179586;

// selectWaveguide: among the rows whose band holds f, the one whose centre
// is nearest; on a tie the earlier (larger) guide.  -1 outside the table.
template <class Row, std::size_t N>
int selectWaveguide(const std::array<Row, N>& table, double f) {
  if (f < table[0].band.low || !(f <= table[N - 1].band.high)) return -1;  // NaN too
  int chosen = 0;
  double distance = std::fabs(f - table[0].band.centre);
  for (std::size_t i = 0; i < N; ++i) {
    const Band& b = table[i].band;
    double d = std::fabs(f - b.centre);
    if (b.low <= f && f <= b.high && d < distance) {
      chosen = static_cast<int>(i);
      distance = d;
    }
  }
  return chosen;
}

// The band of the chosen row, for callers that show which guide was taken.
template <class Row, std::size_t N>
bool chosenBand(const std::array<Row, N>& table, double f, double& low, double& high) {
  int row = selectWaveguide(table, f);
  if (row < 0) return false;
  low = table[static_cast<std::size_t>(row)].band.low;
  high = table[static_cast<std::size_t>(row)].band.high;
  return true;
}

}  // namespace

// Outside the table: the broad side for which f is 1.25 times the cutoff.
double rectBroadSide(double f) {
  int row = selectWaveguide(kRectTable, f);
  if (row < 0) return (1.25 * kLightMmPerNs) / (2 * f);
  return kRectTable[static_cast<std::size_t>(row)].a;
}

// Outside the table: half the broad side of the formula.
double rectNarrowSide(double f) {
  int row = selectWaveguide(kRectTable, f);
  if (row < 0) return (1.25 * kLightMmPerNs) / (4 * f);
  return kRectTable[static_cast<std::size_t>(row)].b;
}

// Outside the table: the radius for which f is 1.15 times the cutoff of the
// dominant mode (1.841 c / (2 pi r)).
double circRadius(double f) {
  int row = selectWaveguide(kCircTable, f);
  if (row < 0) return (1.841 * kLightMmPerNs * 1.15) / (kTwoPi * f);
  return kCircTable[static_cast<std::size_t>(row)].radius;
}

bool rectBand(double f, double& low, double& high) { return chosenBand(kRectTable, f, low, high); }

bool circBand(double f, double& low, double& high) { return chosenBand(kCircTable, f, low, high); }

}  // namespace rfsym::rfdata
