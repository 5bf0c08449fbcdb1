#pragma once
// WGS84 positions as Gauss-Krueger coordinates on the Bessel ellipsoid (3-degree
// zones), as the Munich transit services take them: a three-parameter datum
// shift, then the transverse Mercator series.
#include <cstdint>

namespace trek {

struct GaussKruegerPoint {
    double easting = 0;   // metres, zone number x 1 000 000 + 500 000 at the central meridian
    double northing = 0;  // metres from the equator
    int zone = 0;         // central meridian / 3 degrees
};

struct GeodeticDegrees {
    double lat = 0;
    double lon = 0;
};

// WGS84 to Bessel (DHDN) with the shift -587, -16, -393 m, at the fixed
// ellipsoidal height the services' conversion assumed.
GeodeticDegrees WgsToBessel(double latDegrees, double lonDegrees);

// A WGS84 position in degrees; the zone is the one of the longitude.
GaussKruegerPoint ToGaussKrueger(double latDegrees, double lonDegrees);

// The zone for a longitude in degrees (its central meridian is 3 x zone).
int GaussKruegerZone(double lonDegrees);

}  // namespace trek
