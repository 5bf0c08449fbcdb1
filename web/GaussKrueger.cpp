/*
 * Converts WGS84 latitude and longitude to Gauss-Krueger coordinates in two stages. WgsToBessel
 * puts the point on the WGS84 ellipsoid at a fixed height as Earth-centred x, y, z, adds the
 * three-axis shift, and reads the result back as Bessel latitude and longitude by iteration.
 * ToGaussKrueger picks the 3-degree zone from the WGS84 longitude and projects the Bessel position
 * with Krueger's transverse Mercator series about that zone's central meridian.
 */
#include "web/GaussKrueger.h"

#include <cmath>

namespace trek {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

// WGS84
constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.00669437999014036;
constexpr double kHeight = 1389.592;
// The shift from WGS84 to the Bessel datum, metres.
constexpr double kShift[3] = {-587.0, -16.0, -393.0};
// Bessel 1841
constexpr double kBesselA = 6377397.155;
constexpr double kBesselB = 6356078.963;
constexpr double kBesselE2 = 0.00667437222746707;

}  // namespace

GeodeticDegrees WgsToBessel(double latDegrees, double lonDegrees) {
    const double phi = latDegrees * kRad, lambda = lonDegrees * kRad;
    // Prime-vertical radius at phi, which turns the WGS84 point into Cartesian metres before the
    // shift is added.
    const double n = kWgsA / std::sqrt(1 - kWgsE2 * std::sin(phi) * std::sin(phi));
    const double x = (n + kHeight) * std::cos(phi) * std::cos(lambda) + kShift[0];
    const double y = (n + kHeight) * std::cos(phi) * std::sin(lambda) + kShift[1];
    const double z = (n * (1 - kWgsE2) + kHeight) * std::sin(phi) + kShift[2];

    const double p = std::sqrt(x * x + y * y);
    // Starting guess for the Bessel latitude at zero height; the loop refines it from the current
    // radius and height until two steps differ by less than 1e-12 radians or 20 steps have run.
    double lat = std::atan2(z, p * (1 - kBesselE2));
    // Each step shrinks the error by about e squared; a few reach below a millimetre.
    for (int i = 0; i < 20; ++i) {
        const double nb = kBesselA / std::sqrt(1 - kBesselE2 * std::sin(lat) * std::sin(lat));
        const double h = p / std::cos(lat) - nb;
        const double next = std::atan2(z, p * (1 - kBesselE2 * nb / (nb + h)));
        const bool done = std::fabs(next - lat) < 1e-12;
        lat = next;
        if (done) break;
    }
    // Longitude needs no iteration; the height found in the loop is not returned.
    return {lat / kRad, std::atan2(y, x) / kRad};
}

// Example: longitude 11.58 gives floor(13.08 / 3) = 4, central meridian 12, with the zone edges at
// 10.5 and 13.5 degrees.
int GaussKruegerZone(double lonDegrees) { return static_cast<int>(std::floor((lonDegrees + 1.5) / 3.0)); }

GaussKruegerPoint ToGaussKrueger(double latDegrees, double lonDegrees) {
    const GeodeticDegrees bessel = WgsToBessel(latDegrees, lonDegrees);
    GaussKruegerPoint out;
    out.zone = GaussKruegerZone(lonDegrees);
    const double l0 = 3.0 * out.zone;

    // Krueger's series in the third flattening n (sub-millimetre within a zone).
    const double n = (kBesselA - kBesselB) / (kBesselA + kBesselB);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n;
    const double rectifying = kBesselA / (1 + n) * (1 + n2 / 4 + n4 / 64);
    const double alpha[4] = {n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180,
                             13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440,
                             61 * n3 / 240 - 103 * n4 / 140,
                             49561 * n4 / 161280};
    const double e = 2 * std::sqrt(n) / (1 + n);

    const double phi = bessel.lat * kRad;
    const double dl = (bessel.lon - l0) * kRad;
    // t is the tangent of the conformal latitude; xi0 and eta0 project onto a sphere, and the
    // alpha terms correct that to the ellipsoid.
    const double t = std::sinh(std::atanh(std::sin(phi)) - e * std::atanh(e * std::sin(phi)));
    const double xi0 = std::atan2(t, std::cos(dl));
    const double eta0 = std::atanh(std::sin(dl) / std::sqrt(1 + t * t));
    double xi = xi0, eta = eta0;
    for (int j = 1; j <= 4; ++j) {
        xi += alpha[j - 1] * std::sin(2 * j * xi0) * std::cosh(2 * j * eta0);
        eta += alpha[j - 1] * std::cos(2 * j * xi0) * std::sinh(2 * j * eta0);
    }
    out.northing = rectifying * xi;
    // l0 times a third of a million is the zone times one million: zone 4 gives 12 x 333333.33 = 4
    // 000 000, plus 500 000 m at the central meridian.
    out.easting = rectifying * eta + l0 * 333333.3333333333 + 500000.0;
    return out;
}

}  // namespace trek
