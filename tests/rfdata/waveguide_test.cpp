// The standard waveguide tables, the choice of a row and the formulas
// outside the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rfdata/rfdata.h"

namespace rfsym::rfdata {
namespace {

constexpr double kC = 299.792458;  // mm/ns
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

double rectFormula(double f) { return (1.25 * kC) / (2 * f); }
double narrowFormula(double f) { return (1.25 * kC) / (4 * f); }
double circFormula(double f) { return (1.841 * kC * 1.15) / (6.283185307179586 * f); }
double centre(double low, double high) { return low + (high - low) * 0.5; }

struct RectRow {
  double low, high, a, b;
};
struct CircRow {
  double low, high, radius;
};

// The published sizes, written out independently of the library's copy.
constexpr RectRow kRect[] = {
    {0.32, 0.49, 584.2, 292.1},  {0.35, 0.53, 533.4, 266.7},  {0.41, 0.62, 457.2, 228.6},
    {0.49, 0.75, 381, 190.5},    {0.64, 0.98, 292.1, 146.05}, {0.76, 1.15, 247.65, 123.82},
    {0.96, 1.46, 195.58, 97.79}, {1.14, 1.73, 165.1, 82.55},  {1.45, 2.2, 129.54, 64.77},
    {1.72, 2.61, 109.22, 54.61}, {2.17, 3.3, 86.36, 43.18},   {2.6, 3.95, 72.14, 34.04},
    {3.22, 4.9, 58.17, 29.083},  {3.94, 5.99, 47.55, 22.149}, {4.64, 7.05, 40.39, 20.193},
    {5.38, 8.17, 34.82, 15.799}, {6.57, 9.99, 28.499, 12.624}, {8.2, 12.5, 22.86, 10.16},
    {9.84, 15, 19.05, 9.525},    {11.9, 18, 15.799, 7.898},   {14.5, 22, 12.954, 6.477},
    {17.6, 26.7, 10.668, 4.318}, {21.7, 33, 8.636, 4.318},    {26.4, 40, 7.112, 3.556},
    {32.9, 50.1, 5.69, 2.845},   {39.2, 59.6, 4.775, 2.388},  {49.8, 75.8, 3.759, 1.88},
    {60.5, 91.9, 3.099, 1.549},  {73.8, 112, 2.54, 1.27},     {92.2, 140, 2.032, 1.016},
    {114, 173, 1.651, 0.826},    {145, 220, 1.295, 0.648},    {172, 261, 1.092, 0.546},
    {217, 330, 0.864, 0.432},
};

constexpr CircRow kCirc[] = {
    {0.312, 0.427, 323.9}, {0.365, 0.5, 276.7},   {0.427, 0.586, 236.4}, {0.5, 0.686, 201.9},
    {0.586, 0.803, 172.5}, {0.686, 0.939, 147.39}, {0.803, 1.1, 129.92}, {0.939, 1.29, 107.57},
    {1.1, 1.51, 91.88},    {1.29, 1.76, 75.5},    {1.51, 2.07, 67.05},   {1.76, 2.42, 57.29},
    {2.07, 2.83, 48.93},   {2.42, 3.31, 41.81},   {2.83, 3.88, 35.71},   {3.31, 4.54, 30.52},
    {3.89, 5.32, 25.99},   {4.54, 6.23, 22.22},   {5.3, 7.27, 19.05},    {6.21, 8.51, 16.72},
    {7.27, 9.97, 13.894},  {8.49, 11.6, 11.912},  {9.97, 13.7, 10.122},  {11.6, 15.9, 8.737},
    {13.4, 18.4, 7.544},   {15.9, 21.8, 6.35},    {18.2, 24.9, 5.563},   {21.2, 29.1, 4.762},
    {24.3, 33.2, 4.165},   {28.3, 38.3, 3.563},   {31.8, 43.6, 3.175},   {36.4, 49.8, 2.781},
    {42.4, 58.1, 2.387},   {46.3, 63.5, 2.184},   {56.6, 77.5, 1.79},    {63.5, 87.2, 1.583},
    {72.7, 99.7, 1.384},   {84.6, 116, 1.194},
};

// At a row's own centre that row is nearest, so every row can be read back.
TEST(Waveguide, EveryRectangularRowAsPublished) {
  static_assert(sizeof kRect / sizeof kRect[0] == 34, "34 rectangular sizes");
  for (const RectRow& r : kRect) {
    double f = centre(r.low, r.high);
    SCOPED_TRACE(f);
    EXPECT_EQ(rectBroadSide(f), r.a);
    EXPECT_EQ(rectNarrowSide(f), r.b);
    double low = 0, high = 0;
    ASSERT_TRUE(rectBand(f, low, high));
    EXPECT_EQ(low, r.low);
    EXPECT_EQ(high, r.high);
  }
}

TEST(Waveguide, EveryCircularRowAsPublished) {
  static_assert(sizeof kCirc / sizeof kCirc[0] == 38, "38 circular sizes");
  for (const CircRow& r : kCirc) {
    double f = centre(r.low, r.high);
    SCOPED_TRACE(f);
    EXPECT_EQ(circRadius(f), r.radius);
    double low = 0, high = 0;
    ASSERT_TRUE(circBand(f, low, high));
    EXPECT_EQ(low, r.low);
    EXPECT_EQ(high, r.high);
  }
}

// Sizes as the standard designations give them, in inches (WR-n: a broad
// side of n/100 inch), beside the millimetres of the table, which rounds
// them to 0.01 mm or finer.  And the reason for each size: across its band
// only the fundamental mode propagates, its cutoff c/2a below the band and
// the next one's, c/a, above it.
TEST(Waveguide, PublishedSizesOfSomeBands) {
  struct Published {
    const char* designation;
    double ghz;  // inside the band, nearest its centre
    double broadInch, narrowInch;
  };
  const Published bands[] = {
      {"WR-2300", 0.405, 23.0, 11.5},  {"WR-975", 0.955, 9.75, 4.875},  {"WR-650", 1.435, 6.5, 3.25},
      {"WR-340", 2.735, 3.4, 1.7},     {"WR-284", 3.275, 2.84, 1.34},   {"WR-187", 4.965, 1.872, 0.872},
      {"WR-112", 8.28, 1.122, 0.497},  {"WR-90", 10.35, 0.9, 0.4},      {"WR-62", 14.95, 0.622, 0.311},
      {"WR-42", 22.15, 0.42, 0.17},    {"WR-28", 33.2, 0.28, 0.14},     {"WR-10", 92.9, 0.1, 0.05},
  };
  constexpr double kMmPerInch = 25.4;
  for (const Published& p : bands) {
    SCOPED_TRACE(p.designation);
    double a = rectBroadSide(p.ghz);
    EXPECT_NEAR(a, p.broadInch * kMmPerInch, 0.006);
    EXPECT_NEAR(rectNarrowSide(p.ghz), p.narrowInch * kMmPerInch, 0.006);
    double low = 0, high = 0;
    ASSERT_TRUE(rectBand(p.ghz, low, high));
    EXPECT_LT(kC / (2 * a), low);
    EXPECT_GT(kC / a, high);
  }
}

TEST(Waveguide, ChoiceAndFormulas) {
  struct Choice {
    double f;
    double a, b, radius;
  };
  const Choice cases[] = {
      {10, 22.86, 10.16, 11.912},
      {3, 86.36, 43.18, 41.81},
      {0.32, 584.2, 292.1, 323.9},
      {330, 0.864, 0.432, circFormula(330)},
      {0.3, rectFormula(0.3), narrowFormula(0.3), circFormula(0.3)},
      {120, 2.032, 1.016, circFormula(120)},
      {116, 2.032, 1.016, 1.194},  // the top of the circular table is inside it
      {0.312, rectFormula(0.312), narrowFormula(0.312), 323.9},
      {std::nextafter(0.32, 0.0), rectFormula(std::nextafter(0.32, 0.0)),
       narrowFormula(std::nextafter(0.32, 0.0)), 323.9},
      {std::nextafter(330.0, 400.0), rectFormula(std::nextafter(330.0, 400.0)),
       narrowFormula(std::nextafter(330.0, 400.0)), circFormula(std::nextafter(330.0, 400.0))},
      {-1, -(1.25 * kC) / 2, -(1.25 * kC) / 4, circFormula(-1)},
      {0, kInf, kInf, kInf},
      {1e-320, kInf, kInf, kInf},
  };
  for (const Choice& c : cases) {
    SCOPED_TRACE(c.f);
    EXPECT_EQ(rectBroadSide(c.f), c.a);
    EXPECT_EQ(rectNarrowSide(c.f), c.b);
    EXPECT_EQ(circRadius(c.f), c.radius);
  }
  EXPECT_EQ(rectFormula(0.3), (1.25 * 299.792458) / 0.6);
}

TEST(Waveguide, NotANumberGivesTheFormulasNotANumber) {
  EXPECT_TRUE(std::isnan(rectBroadSide(kNaN)));
  EXPECT_TRUE(std::isnan(rectNarrowSide(kNaN)));
  EXPECT_TRUE(std::isnan(circRadius(kNaN)));
  double low = 1, high = 2;
  EXPECT_FALSE(rectBand(kNaN, low, high));
  EXPECT_FALSE(circBand(kInf, low, high));
  EXPECT_FALSE(rectBand(0.3, low, high));
  EXPECT_EQ(low, 1);  // untouched
}

// Between the centres of rows 17 and 18 both bands hold f; on a tie the
// larger guide wins, and the nearer centre wins either side of the tie.
TEST(Waveguide, ATieGoesToTheLargerGuide) {
  double c17 = centre(8.2, 12.5), c18 = centre(9.84, 15);
  double f = (c17 + c18) / 2;
  for (int i = 0; i < 8 && std::fabs(f - c17) != std::fabs(f - c18); ++i)
    f = std::nextafter(f, std::fabs(f - c17) < std::fabs(f - c18) ? c18 : c17);
  ASSERT_EQ(std::fabs(f - c17), std::fabs(f - c18)) << "no exact tie near the midpoint";
  EXPECT_EQ(rectBroadSide(f), 22.86);
  EXPECT_EQ(rectNarrowSide(f), 10.16);
  EXPECT_EQ(rectBroadSide(std::nextafter(f, 20.0)), 19.05);
  EXPECT_EQ(rectBroadSide(std::nextafter(f, 0.0)), 22.86);
}

// Where bands overlap, the nearest centre counts, not the first band that
// holds f.
TEST(Waveguide, TheNearestCentreAmongTheBandsThatHoldF) {
  struct Pick {
    double f;
    double a;
  };
  const Pick cases[] = {
      {0.48, 457.2},   // rows 0, 1, 2 hold it; centres 0.405, 0.44, 0.515
      {0.49, 457.2},   // rows 0 to 3; row 3 starts there but its centre is 0.62
      {9.9, 22.86},    // rows 16, 17, 18; centres 8.28, 10.35, 12.42
      {8.3, 28.499},   // rows 16, 17
      {1.16, 195.58},  // rows 6, 7; centres 1.21, 1.435
  };
  for (const Pick& p : cases) {
    SCOPED_TRACE(p.f);
    EXPECT_EQ(rectBroadSide(p.f), p.a);
  }
}

TEST(Constants, AsDoubles) {
  EXPECT_EQ(kPi, 3.141592653589793);
  EXPECT_EQ(kEps0, 8.8541878128e-12);
  EXPECT_EQ(kMu0, 1.2566370614359173e-06);
  volatile double four = 4, pi = 3.141592653589793, scale = 1e-7;
  EXPECT_EQ(kMu0, four * pi * scale);
  EXPECT_EQ(kC0, 299792458.0);
}

}  // namespace
}  // namespace rfsym::rfdata
