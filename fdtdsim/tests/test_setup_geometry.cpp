// Shapes: parsing, building with echo, bounding boxes, inside tests and overlap.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "geometry.h"
#include "materials.h"
#include "parser.h"
#include "setup_support.h"

namespace {

// Parses one shape's parameter text into a fresh shape of a scratch material.
template <class Shape>
struct Parsed1 {
    MatDielectric material;
    Shape* shape = nullptr;
    // Holds its own copy because the parser takes a mutable pointer into it.
    std::string text;
    // Points into text, so it is valid only as long as this object and must not be carried over to
    // a copy. Null means that the parameters were rejected.
    char* rest = nullptr;
    explicit Parsed1(const std::string& params) : text(params)
    {
        const char* keyword = std::is_same_v<Shape, GeoCube> ? "Cube"
                              : std::is_same_v<Shape, GeoCylinder> ? "Cylinder"
                                                                   : "Polygon";
        ::Shape read;
        // The shape is created only after the parameters were accepted, so shape stays null on an
        // error and a test has to check ok() before using it. The cast relies on the keyword above
        // matching the template argument. The leading :: on the type of read picks the global
        // Shape, which the template parameter hides.
        if ((rest = parseShapeParams(keyword, text.data(), read)))
            shape = static_cast<Shape*>(addShape(&material, read));
    }
    bool ok() const { return rest != nullptr; }
};

bool inside(const GeoObject& s, double x, double y, double z)
{
    const double p[3] = {x, y, z};
    return s.isInside(p);
}

std::vector<double> box(const GeoObject& s)
{
    // The order is low and high of x, then y, then z. A vector lets EXPECT_EQ compare the six
    // values at once.
    double b[6];
    s.getBox(b);
    return std::vector<double>(b, b + 6);
}

TEST(GeoCube, SortsCornersAndEchoesThem)
{
    VerboseLevel level(1);
    testing::internal::CaptureStdout();
    // The corners are mixed, with the larger value first in x and z but second in y, so sorting
    // has to work on each axis separately.
    Parsed1<GeoCube> c("2e-3,0,4e-4 0,1e-3,0\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Box 0,0,0 0.002,0.001,0.0004\n");
    ASSERT_TRUE(c.ok());
    // The newline was consumed too; rest stands on the terminating zero.
    EXPECT_EQ(*c.rest, 0);
    EXPECT_EQ(box(*c.shape), (std::vector<double>{0, 2e-3, 0, 1e-3, 0, 4e-4}));
    EXPECT_EQ(std::vector<double>(c.shape->box, c.shape->box + 6), box(*c.shape));
    EXPECT_EQ(c.material.shapes.size(), 1u);
}

TEST(GeoCube, ClosedBox)
{
    Parsed1<GeoCube> c("0,0,0 1e-3,1e-3,1e-3\n");
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(inside(*c.shape, 1e-3, 5e-4, 5e-4)); // on a face
    EXPECT_TRUE(inside(*c.shape, 0, 0, 0));          // on a corner
    // The faces belong to the box but there is no tolerance: 1e-12 outside is already outside.
    EXPECT_FALSE(inside(*c.shape, 1e-3 + 1e-12, 5e-4, 5e-4));
    EXPECT_FALSE(inside(*c.shape, 5e-4, -1e-12, 5e-4));
}

TEST(GeoCube, LastNumberAtEndOfTextDoesNotReadPastIt)
{
    Parsed1<GeoCube> c("0,0,0 1,1,1");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(*c.rest, 0);
}

TEST(GeoCylinder, BoundingBoxNarrowsAlongAnAxisParallelSegment)
{
    Parsed1<GeoCylinder> z("1e-4 0,0,0 0,0,1e-3\n");
    ASSERT_TRUE(z.ok());
    EXPECT_EQ(box(*z.shape), (std::vector<double>{-1e-4, 1e-4, -1e-4, 1e-4, 0, 1e-3}));
    // The end points run backwards in x. The box must still be low to high, and the radius widens
    // only y and z.
    Parsed1<GeoCylinder> x("1e-4 1e-3,0,0 0,0,0\n");
    ASSERT_TRUE(x.ok());
    EXPECT_EQ(box(*x.shape), (std::vector<double>{0, 1e-3, -1e-4, 1e-4, -1e-4, 1e-4}));
    // Slanted: every axis keeps the radius.
    Parsed1<GeoCylinder> s("1e-4 0,0,0 1e-3,1e-3,0\n");
    ASSERT_TRUE(s.ok());
    // Along x the box runs from 0 - 1e-4 to 1e-3 + 1e-4 = 1.1e-3. z is perpendicular to the
    // segment and gets the radius on both sides.
    EXPECT_EQ(box(*s.shape), (std::vector<double>{-1e-4, 1.1e-3, -1e-4, 1.1e-3, -1e-4, 1e-4}));
}

TEST(GeoCylinder, SurfaceAndEndDiscsAreInside)
{
    Parsed1<GeoCylinder> c("1e-4 0,0,0 0,0,1e-3\n");
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(inside(*c.shape, 0, 0, 5e-4));
    EXPECT_TRUE(inside(*c.shape, 1e-4, 0, 5e-4));  // curved surface
    EXPECT_TRUE(inside(*c.shape, 0, 5e-5, 0));     // end disc
    EXPECT_TRUE(inside(*c.shape, 0, 5e-5, 1e-3));  // other end disc
    EXPECT_FALSE(inside(*c.shape, 0, 0, 1e-3 + 1e-9)); // beyond an end, within the radius
    EXPECT_FALSE(inside(*c.shape, 1.01e-4, 0, 5e-4));
}

TEST(GeoCylinder, ParameterErrors)
{
    // In order: a comma after the radius, a blank before the newline, and a second end point with
    // only two numbers.
    for (const char* text : {"1e-4,0,0,0 0,0,1e-3\n", "1e-4 0,0,0 0,0,1e-3 \n", "1e-4 0,0,0 0,0\n"})
        EXPECT_FALSE(Parsed1<GeoCylinder>(text).ok()) << text;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Parsed1<GeoCylinder>("1e-4 1,2,3 1,2,3\n").ok());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Cylinder end points coincide.\n");
}

TEST(GeoPolygon, UnitSquare)
{
    VerboseLevel level(1);
    testing::internal::CaptureStdout();
    Parsed1<GeoPolygon> sq("0 2 0,0 1,0 1,1 0,1\n");
    // The echo stops after three vertices although four were given.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Polygon 0 2  0,0 1,0 1,1\n");
    ASSERT_TRUE(sq.ok());
    EXPECT_EQ(box(*sq.shape), (std::vector<double>{0, 1, 0, 1, 0, 0}));
    EXPECT_TRUE(inside(*sq.shape, 0.5, 0.5, 0));
    // A polygon has no thickness, so a point must match its plane exactly.
    EXPECT_FALSE(inside(*sq.shape, 0.5, 0.5, 1e-9));
    EXPECT_TRUE(inside(*sq.shape, 0, 0.5, 0)); // left edge
    EXPECT_TRUE(inside(*sq.shape, 0.5, 0, 0)); // bottom edge
    EXPECT_FALSE(inside(*sq.shape, 1.5, 0.5, 0));
}

TEST(GeoPolygon, UAndVFollowTheAxis)
{
    // Axis 0 (x): u is y, v is z.
    Parsed1<GeoPolygon> p("2 0 0,10 1,10 1,11 0,11\n");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(box(*p.shape), (std::vector<double>{2, 2, 0, 1, 10, 11}));
    EXPECT_TRUE(inside(*p.shape, 2, 0.5, 10.5));
    // The same numbers with u and v exchanged must miss, which catches a swapped axis order.
    EXPECT_FALSE(inside(*p.shape, 2, 10.5, 0.5));
    // Axis 1 (y): u is z, v is x.
    Parsed1<GeoPolygon> q("3 1 0,10 1,10 1,11 0,11\n");
    ASSERT_TRUE(q.ok());
    // The axes rotate: u is (axis + 1) % 3 and v is (axis + 2) % 3. The point is given as x, y, z,
    // so v = 10.5 comes first and u = 0.5 last.
    EXPECT_TRUE(inside(*q.shape, 10.5, 3, 0.5));
}

TEST(GeoPolygon, SlantedEdgesAndWinding)
{
    Parsed1<GeoPolygon> tri("0 2 0,0 2,0 0,2\n");
    ASSERT_TRUE(tri.ok());
    EXPECT_TRUE(inside(*tri.shape, 0.5, 0.5, 0));
    // The slanted edge is u + v = 2; this point has a sum of 3, although it lies within the
    // bounding box.
    EXPECT_FALSE(inside(*tri.shape, 1.5, 1.5, 0));
    // Figure of eight: both lobes have a non-zero winding number.
    Parsed1<GeoPolygon> eight("0 2 0,0 2,2 2,0 0,2\n");
    // The edges cross at (1, 1), so the left lobe is traversed with winding +1 and the right one
    // with -1. A test for a positive number would lose the right lobe.
    ASSERT_TRUE(eight.ok());
    EXPECT_TRUE(inside(*eight.shape, 0.2, 1, 0));
    EXPECT_TRUE(inside(*eight.shape, 1.8, 1, 0));
    // Below the crossing and between the lobes, where the winding number is 0.
    EXPECT_FALSE(inside(*eight.shape, 1, 0.2, 0));
}

TEST(GeoPolygon, ParameterErrors)
{
    // In order: no newline after the last vertex, a blank before the newline, a comma after the
    // position, a vertex without a comma, and no vertex at all.
    for (const char* text : {"0 2 0,0 1,0 1,1", "0 2 0,0 1,0 1,1 \n", "0,2 0,0 1,0\n", "0 2 0 0\n", "0 2\n"})
        EXPECT_FALSE(Parsed1<GeoPolygon>(text).ok()) << text;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Parsed1<GeoPolygon>("0 3 0,0 1,0 1,1\n").ok());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Polygon axis 3 is not 0, 1 or 2.\n");
}

TEST(GeoPolygon, ShortPolygonEchoesZerosForMissingVertices)
{
    VerboseLevel level(1);
    testing::internal::CaptureStdout();
    Parsed1<GeoPolygon> p("1 0 5,6\n");
    // One vertex is enough for the parser; the echo fills its three places with zeros.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Polygon 1 0  5,6 0,0 0,0\n");
    EXPECT_TRUE(p.ok());
}

TEST(GeoObject, OverlapsCountsTouchingBoxes)
{
    Parsed1<GeoCube> c("0,0,0 1,1,1\n");
    const double touching[6] = {1, 2, 0, 1, 0, 1};
    const double apart[6] = {1.5, 2, 0, 1, 0, 1};
    const double around[6] = {-5, 5, -5, 5, -5, 5};
    EXPECT_EQ(c.shape->overlaps(touching), 1);
    // The result is 1 or -1, not a truth value: -1 would count as true in a plain if.
    EXPECT_EQ(c.shape->overlaps(apart), -1);
    // A box that encloses the shape counts as overlapping, although none of its faces cuts the
    // cube.
    EXPECT_EQ(c.shape->overlaps(around), 1);
}

} // namespace
